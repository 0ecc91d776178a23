// The streaming reader of a book side must give what the full decoders give for that side,
// errors included, however the body is cut into pieces on its way in.
#include "bitstamp/book_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/arrivals.h"
#include "support/same_entries.h"

namespace {

using bitstamp::BookSide;

TEST(BookSideReader, AgreesWithTheFullDecodersHoweverTheBodyArrives) {
  const std::string bodies[] = {
      // Bitstamp's documented shape, with short, empty, null and odd entries.
      R"({"timestamp": "1523543859", "microtimestamp": "1523543859000000",)"
      R"( "bids": [["7679.39", "1.00000000"], ["7678.69"], [], null, ["x", "3.29966991"]],)"
      R"( "asks": [["7684.90", "0.94800000", "1041370436"], [null, "2"], ["1", "2", [3, {"a": 4}]]]})",
      R"(  {"bids": [], "asks": []}  )",
      R"({"bids": [["7679\u002e39", "1"]], "asks": [["1e3", "-0"]]})",  // escapes
      R"({"bids": [["1", "2"]], "asks": [], "bids": [["3", "4"]]})",    // a later duplicate
      R"({"bids": [["1", "2"]], "asks": [], "bids": null})",
      R"({"bids": null, "asks": null})",
      R"({"bids": [["1", "2"]]})",
      R"({"status": "error", "reason": "Invalid currency pair", "code": "API0005"})",
      R"({"bids": [], "asks": [], "reason": {"__all__": ["Too many requests"]}})",
      R"({"bids": [], "asks": []} trailing)",
      R"({"bids": [], "asks": []} {})",
      R"({"bids": [["1", "2"]], "asks": [)",  // cut off
      R"({"bids": [[7679.39, "1"]], "asks": [[true, "1"]]})",
      R"({"bids": [["1", nulx]], "asks": []})",
      R"({"bids": {"1": "2"}, "asks": {}})",
      R"([])",
      R"("bids")",
      R"(<html><body>502 Bad Gateway</body></html>)",
      "",
  };
  for (const std::string& body : bodies) {
    for (BookSide side : {BookSide::Bids, BookSide::Asks}) {
      SCOPED_TRACE(body + (side == BookSide::Bids ? " bids" : " asks"));
      const auto want = bitstamp::CheckedBookSide(body, side);
      for (const auto& pieces : testsupport::Arrivals(body)) {
        bitstamp::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        const auto got = reader.Finish(body, true);
        ASSERT_TRUE(testsupport::SameEntries(
            got, want, [](const bitstamp::BookEntry& e) { return std::pair(e.Price(), e.Size()); }))
            << pieces.size() << " pieces";
      }
    }
  }
}

// A plain book is read from the pieces alone: the body's start is not needed.
TEST(BookSideReader, ReadsAPlainBookFromThePiecesAlone) {
  const std::string body =
      R"({"timestamp": "1523543859", "bids": [["7679.39", "1.5"], ["7678.69", null, 1]],)"
      R"( "asks": [["7684.90", "0.948"]]})";
  bitstamp::BookSideReader reader(BookSide::Bids);
  for (char c : body) reader.Write(std::string_view(&c, 1));
  const auto got = reader.Finish("", false);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Price(), 7679.39);
  EXPECT_EQ((*got)[0].Size(), 1.5);
  EXPECT_EQ((*got)[1].Price(), 7678.69);
  EXPECT_EQ((*got)[1].Size(), 0);
}

// A reply longer than the part the HTTP layer keeps cannot go to the full decoders: one that is
// no plain book fails with one line naming its start.
TEST(BookSideReader, ABigReplyThatIsNoBookFailsInOneLine) {
  std::string body = "{\"status\": \"error\",\n\"reason\": \"" + std::string(100'000, 'x') + "\"}";
  bitstamp::BookSideReader reader(BookSide::Bids);
  reader.Write(body);
  const auto got = reader.Finish(std::string_view(body).substr(0, 65536), false);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message.starts_with(
      "json: the order book reply is not a readable book: {\"status\": \"error\", \"reason\""))
      << got.error().message;
  EXPECT_EQ(got.error().message.find('\n'), std::string::npos);
  EXPECT_LT(got.error().message.size(), 300u);
}

}  // namespace
