// Reading one side of an order book in one pass must give what the full decoders give for that
// side, errors included, whether or not the body has spare room for the parser's padding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cexio/book.h"
#include "cexio/reply.h"
#include "support/same_entries.h"

namespace {

using cexio::BookSide;

// What the full decoders make of `body` for `side`: the error-reply check, then the whole book.
net::Result<std::vector<cexio::BookEntry>> FullDecode(const std::string& body, BookSide side) {
  if (auto status = cexio::CheckReply(body); !status) return net::Fail(status.error());
  auto book = cexio::DecodeOrderBook(body);
  if (!book) return net::Fail(book.error());
  return side == BookSide::Bids ? book->Bids : book->Asks;
}

// `body` with spare capacity for the parser's padding, as the HTTP layer leaves a reply, or
// without any.
std::string WithRoom(const std::string& body, bool room) {
  std::string copy;
  copy.reserve(body.size() + (room ? 64 : 0));
  copy.append(body);
  return copy;
}

TEST(DecodeBookSide, GivesWhatTheFullDecodersGiveForThatSide) {
  const std::string bodies[] = {
      // CEX.IO's documented shape, with short, empty, null and odd entries.
      R"({"timestamp": 1513175093, "bids": [[15500.3, 0.0139], [15500.1], [], null, [null, 2]],)"
      R"( "asks": [[15573.5, 1.5, 7], [15574.2, 0.54]], "pair": "BTC:USD", "id": 66478439,)"
      R"( "sell_total": "316.11", "buy_total": "4000014.96"})",
      R"({"bids": [], "asks": []})",
      R"({"bids": [[1, 2]], "asks": [], "bids": [[3, 4]]})",  // a later duplicate
      R"({"bids": null, "asks": null})",                      // null sides
      R"({"bids": [[1, 2]]})",                                // no asks
      R"({"asks": [[1, 2]]})",                                // no bids
      R"({"error": "Invalid Symbols Pair"})",
      R"({"e": "order_book", "error": "Rate limit exceeded", "bids": [], "asks": []})",
      R"({"bids": [], "asks": []} trailing)",
      R"([])",
      R"(<html><body>502 Bad Gateway</body></html>)",
      "",
  };
  struct Case {
    std::string body;
    BookSide side;
  };
  std::vector<Case> cases;
  for (const std::string& body : bodies) {
    for (BookSide side : {BookSide::Bids, BookSide::Asks}) cases.push_back({body, side});
  }
  // Faults of one side, asked for that side (the other side is never read).
  cases.push_back({R"({"bids": [["7679.39", 1]], "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [[7679.39], 1], "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [], "asks": {"7679.39": 1}})", BookSide::Asks});
  for (const auto& [body, side] : cases) {
    for (bool room : {true, false}) {
      SCOPED_TRACE(body + (side == BookSide::Bids ? " bids" : " asks") +
                   (room ? " padded" : " unpadded"));
      auto want = FullDecode(body, side);
      auto got = cexio::DecodeBookSide(WithRoom(body, room), side);
      ASSERT_TRUE(testsupport::SameEntries(
          got, want, [](const cexio::BookEntry& e) { return std::pair(e.Price(), e.Size()); }));
    }
  }
}

// The side not asked for is not read: its faults do not fail the side asked for.
TEST(DecodeBookSide, LeavesTheOtherSideUnread) {
  const std::string body = R"({"bids": [[7679.39, 1.5]], "asks": [["7684.90", "1"]]})";
  ASSERT_FALSE(FullDecode(body, BookSide::Bids).has_value());
  auto bids = cexio::DecodeBookSide(WithRoom(body, true), BookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 1u);
  EXPECT_EQ((*bids)[0].Price(), 7679.39);
  EXPECT_EQ((*bids)[0].Size(), 1.5);
  EXPECT_FALSE(cexio::DecodeBookSide(WithRoom(body, true), BookSide::Asks).has_value());
}

}  // namespace
