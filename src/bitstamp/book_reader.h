// Reads one side of a Bitstamp order book reply while it arrives: set as the request's body sink,
// it keeps only the asked side's entries, never the whole body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bitstamp/book.h"
#include "net/json_stream.h"

namespace bitstamp {

class BookSideReader : public net::BodySink, private net::JsonVisitor {
 public:
  explicit BookSideReader(BookSide side);

  void Expect(std::size_t bytes) override;
  void Write(std::string_view piece) override;

  // The asked side. A reply that is not a plain book (an error reply, a damaged body, a side
  // of another shape) is judged by the full decoders from `kept`, the body as far as it was
  // kept, when `whole` says that is all of it; a longer one gives a one-line error.
  net::Result<std::vector<BookEntry>> Finish(std::string_view kept, bool whole);

 private:
  enum class Role { None, Wanted, Other };

  bool Key(std::size_t depth, std::string_view name) override;
  bool Begin(std::size_t depth, net::JsonKind kind) override;
  bool End(std::size_t depth) override;
  bool Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) override;
  bool Done() override;
  // One element of the entry being read, at depth 3.
  bool Element(net::JsonKind kind, std::string_view text);

  BookSide side_;
  std::string_view wanted_;
  std::string_view other_;
  net::JsonStream stream_{*this};
  std::vector<BookEntry> entries_;
  Role role_ = Role::None;  // of the root member being read
  bool inWanted_ = false;
  bool haveWanted_ = false;
  bool haveOther_ = false;
  std::size_t count_ = 0;  // elements of the entry so far
  double numbers_[2] = {0, 0};
};

}  // namespace bitstamp
