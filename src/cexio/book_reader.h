// Reads one side of a CEX.IO order book reply while it arrives: set as the request's body sink,
// it keeps only the asked side's entries, never the whole body.
#pragma once

#include <string_view>
#include <vector>

#include "cexio/book.h"
#include "net/pair_side_reader.h"

namespace cexio {

class BookSideReader : public net::PairSideReader<BookEntry> {
 public:
  explicit BookSideReader(BookSide side);
};

}  // namespace cexio
