// A product's order book (GET /products/<id>/book?level=N). Each entry is a JSON array of three
// elements: price and size as decimal strings, then the count of orders at that price (levels 1
// and 2, a number) or the id of the one order (level 3, a string). A full level-3 book holds some
// 10^5 entries, so entries are read straight into numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace gdax {

struct GdaxBookEntry {
  double Price = 0;
  double Size = 0;
  double NumOrders = 0;  // levels 1 and 2
  std::string OrderId;   // level 3
};

// One entry of a book side without its third element, as the book command reads them.
struct GdaxPriceSize {
  double Price = 0;
  double Size = 0;
};

enum class GdaxBookSide { Bids, Asks };

struct GdaxBook {
  std::int64_t Sequence = 0;        // "sequence", a JSON integer (or one inside a string)
  std::vector<GdaxBookEntry> Bids;  // "bids", in GDAX's order
  std::vector<GdaxBookEntry> Asks;  // "asks", in GDAX's order
};

// The book from a reply body. An entry whose price or size is not a string fails with "Expected
// string"; one whose third element is neither a number nor a string fails with "Could not parse
// 3rd column, tried float and string"; one with fewer than three elements, or a price or size
// text that is no decimal number, fails naming the fault. Prices and sizes are read as the
// nearest double. Other faults give the decoder's message, ": " and (the start of) the body.
net::Result<GdaxBook> DecodeBook(std::string_view body);

// The prices and sizes of one side of the book from a whole reply body, with the errors
// DecodeBook gives for that side; the other side only has to be a list (or null) and is skipped
// unread. The body is read in one streaming pass (BookSideReader), as a reply is read while it
// arrives.
net::Result<std::vector<GdaxPriceSize>> DecodeBookSide(std::string_view body, GdaxBookSide side);

// The same by the full decoder, for the replies the streaming pass does not take.
net::Result<std::vector<GdaxPriceSize>> CheckedBookSide(std::string_view body, GdaxBookSide side);

}  // namespace gdax
