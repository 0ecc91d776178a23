#include "bitstamp/book_reader.h"

#include <optional>
#include <utility>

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

BookSideReader::BookSideReader(BookSide side) : PairSideReader(Shape(side)), side_(side) {}

net::Result<std::vector<BookEntry>> BookSideReader::Finish(std::string_view kept, bool whole) {
  if (auto entries = Take()) return std::move(*entries);
  if (!whole) return net::Fail(net::UnreadableBook(kept));
  return CheckedBookSide(kept, side_);
}

}  // namespace bitstamp
