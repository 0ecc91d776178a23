#include "cexio/book_reader.h"

#include <optional>

namespace cexio {

namespace {

// Prices and amounts are plain JSON numbers.
std::optional<double> ReadElement(net::JsonKind kind, std::string_view text) {
  if (kind != net::JsonKind::Number) return std::nullopt;
  return net::ReadJsonNumber(text);
}

net::PairBookShape Shape(BookSide side) {
  const bool bids = side == BookSide::Bids;
  // An error reply carries an "error"; the least entry kept is [0,0] and a comma.
  return {bids ? "bids" : "asks", bids ? "asks" : "bids", "error", ReadElement, 6};
}

}  // namespace

BookSideReader::BookSideReader(BookSide side)
    : PairSideReader(Shape(side),
                     [side](std::string_view body) { return CheckedBookSide(body, side); }) {}

}  // namespace cexio
