// Reads one side of a Bitstamp order book reply while it arrives: set as the request's body sink,
// it keeps only the asked side's entries, never the whole body.
#pragma once

#include <string_view>
#include <vector>

#include "bitstamp/book.h"
#include "net/pair_side_reader.h"

namespace bitstamp {

class BookSideReader : public net::PairSideReader<BookEntry> {
 public:
  explicit BookSideReader(BookSide side);

  // The asked side. A reply that is not a plain book (an error reply, a damaged body, a side
  // of another shape) is judged by the full decoders from `kept`, the body as far as it was
  // kept, when `whole` says that is all of it; a longer one gives a one-line error.
  net::Result<std::vector<BookEntry>> Finish(std::string_view kept, bool whole);

 private:
  BookSide side_;
};

}  // namespace bitstamp
