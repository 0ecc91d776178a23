// Reading one side of an order book in one pass must give what the full decoders give for that
// side, errors included, whether or not the body has spare room for the parser's padding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bitstamp/book.h"
#include "bitstamp/reply.h"
#include "support/same_entries.h"

namespace {

using bitstamp::BookSide;

// What the full decoders make of `body` for `side`: the error-reply check, then the whole book.
net::Result<std::vector<bitstamp::BookEntry>> FullDecode(const std::string& body, BookSide side) {
  if (auto status = bitstamp::CheckReply(body); !status) return net::Fail(status.error());
  auto book = bitstamp::DecodeOrderBook(body);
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
      // Bitstamp's documented shape, with short, empty, null and odd entries.
      R"({"timestamp": "1523543859", "microtimestamp": "1523543859000000",)"
      R"( "bids": [["7679.39", "1.00000000"], ["7678.69"], [], null, ["x", "3.29966991"]],)"
      R"( "asks": [["7684.90", "0.94800000", "1041370436"], [null, "2"]]})",
      R"({"bids": [], "asks": []})",
      R"({"bids": [["7679\u002e39", "1"]], "asks": [["1e3", "-0"]]})",  // escapes
      R"({"bids": [["1", "2"]], "asks": [], "bids": [["3", "4"]]})",    // a later duplicate
      R"({"bids": null, "asks": null})",                                // null sides
      R"({"bids": [["1", "2"]]})",                                      // no asks
      R"({"asks": [["1", "2"]]})",                                      // no bids
      R"({"status": "error", "reason": "Invalid currency pair", "code": "API0005"})",
      R"({"bids": [], "asks": [], "reason": {"__all__": ["Too many requests"]}})",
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
  cases.push_back({R"({"bids": [[7679.39, "1"]], "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [["7679.39"], "1"], "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [], "asks": {"7679.39": "1"}})", BookSide::Asks});
  // Damaged literals where a null may stand, in either side and in entries: refused as the full
  // decoders refuse them, never thrown out of the in-place reader.
  cases.push_back({R"({"bids": [], "asks": nul})", BookSide::Bids});
  cases.push_back(
      {std::string(R"({"bids": [], "asks": nul)") + std::string(66, '\0') + "l}", BookSide::Bids});
  cases.push_back({R"({"bids": nulx, "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [nulx], "asks": []})", BookSide::Bids});
  cases.push_back({R"({"bids": [["1", nulx]], "asks": []})", BookSide::Bids});
  for (const auto& [body, side] : cases) {
    for (bool room : {true, false}) {
      SCOPED_TRACE(body + (side == BookSide::Bids ? " bids" : " asks") +
                   (room ? " padded" : " unpadded"));
      auto want = FullDecode(body, side);
      auto got = bitstamp::DecodeBookSide(WithRoom(body, room), side);
      ASSERT_TRUE(testsupport::SameEntries(
          got, want, [](const bitstamp::BookEntry& e) { return std::pair(e.Price(), e.Size()); }));
    }
  }
}

// The side not asked for is not read: its faults do not fail the side asked for.
TEST(DecodeBookSide, LeavesTheOtherSideUnread) {
  const std::string body = R"({"bids": [["7679.39", "1.5"]], "asks": [[7684.90, 1]]})";
  ASSERT_FALSE(FullDecode(body, BookSide::Bids).has_value());
  auto bids = bitstamp::DecodeBookSide(WithRoom(body, true), BookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 1u);
  EXPECT_EQ((*bids)[0].Price(), 7679.39);
  EXPECT_EQ((*bids)[0].Size(), 1.5);
  EXPECT_FALSE(bitstamp::DecodeBookSide(WithRoom(body, true), BookSide::Asks).has_value());
}

}  // namespace
