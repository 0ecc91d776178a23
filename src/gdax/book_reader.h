// Reads one side of a GDAX order book reply while it arrives: set as the request's body sink, it
// keeps only the asked side's prices and sizes, never the whole body (a level-3 book is tens of
// megabytes).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "gdax/book.h"
#include "net/json_stream.h"

namespace gdax {

class BookSideReader : public net::BodySink, private net::JsonVisitor {
 public:
  explicit BookSideReader(GdaxBookSide side);

  void Expect(std::size_t bytes) override;
  void Write(std::string_view piece) override;

  // The asked side. A reply that is not a plain book (a damaged body, an entry of another shape,
  // a sequence inside a string) is judged by the full decoder from `kept`, the body as far as
  // it was kept, when `whole` says that is all of it; a longer one gives a one-line error.
  net::Result<std::vector<GdaxPriceSize>> Finish(std::string_view kept, bool whole);

 private:
  enum class Role { None, Wanted, Other, Sequence };

  bool Key(std::size_t depth, std::string_view name) override;
  bool Begin(std::size_t depth, net::JsonKind kind) override;
  bool End(std::size_t depth) override;
  bool Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) override;
  bool Done() override { return true; }
  bool Root(net::JsonKind kind, std::string_view text);
  bool Element(net::JsonKind kind, std::string_view text);

  GdaxBookSide side_;
  std::string_view wanted_;
  net::JsonStream stream_{*this};
  std::vector<GdaxPriceSize> entries_;
  Role role_ = Role::None;  // of the root member being read
  bool inWanted_ = false;
  std::size_t count_ = 0;  // elements of the entry so far
  GdaxPriceSize entry_;
};

}  // namespace gdax
