#include "bitstamp/book_reader.h"

#include <optional>

#include "net/decode.h"

namespace bitstamp {

namespace {

// Prices and amounts are decimal strings, read by the lenient rule.
std::optional<double> ReadElement(net::JsonKind kind, std::string_view text) {
  if (kind != net::JsonKind::String) return std::nullopt;
  return net::decode::ReadDecimal(text);
}

net::PairBookShape Shape(BookSide side) {
  const bool bids = side == BookSide::Bids;
  // An error reply carries a "reason"; the least entry kept is ["",""] and a comma.
  return {bids ? "bids" : "asks", bids ? "asks" : "bids", "reason", ReadElement, 8};
}

}  // namespace

BookSideReader::BookSideReader(BookSide side)
    : PairSideReader(Shape(side),
                     [side](std::string_view body) { return CheckedBookSide(body, side); }) {}

}  // namespace bitstamp
