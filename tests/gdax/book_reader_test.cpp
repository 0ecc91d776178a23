// The streaming reader of a book side must give what the full decoder gives for that side,
// errors included, however the body is cut into pieces on its way in.
#include "gdax/book_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/arrivals.h"
#include "support/same_entries.h"

namespace {

using gdax::GdaxBookSide;

TEST(BookSideReader, AgreesWithTheFullDecoderHoweverTheBodyArrives) {
  const std::string bodies[] = {
      // GDAX's documented level-3 shape, and levels 1 and 2.
      R"({"sequence": 3, "bids": [["295.96", "0.05088265", "3b0f1225-7f84-490b-a29f-0faef9de823a"]],)"
      R"( "asks": [["295.97", "5.72036512", "da863862-25f4-4868-ac41-005d11ab0a5f"]]})",
      R"(  {"sequence": "3", "bids": [["295.96", "4.39088265", 2]], "asks": []}  )",
      R"({"sequence": null, "bids": [], "asks": null})",
      R"({"bids": [["1", "2", "a"]], "bids": [["3", "4", "b"]], "asks": [["5", "6", 7]]})",
      R"({"bids": [["1", "2", "a"]], "bids": null, "asks": []})",
      R"({"bids": [["1", "2", "a", [1, {"b": 2}]]], "asks": [["5", "6", 7, "extra"]]})",
      R"({"bids": [["1e2", "-0.5", 1.5]], "asks": [["1E+2", "0", "x"]], "other": {"a": [1]}})",
      R"({"bids": [["12345678901234567890", "2", "a"]], "asks": []})",
      R"({"bids": [["01", "2", "a"]], "asks": [["01", "2", "a"]]})",
      R"({"bids": [["1e400", "2", "a"]], "asks": [["1e400", "2", "a"]]})",
      R"({"bids": [["1", 2, "a"]], "asks": [["1", 2, "a"]]})",
      R"({"bids": [["1", "2", null]], "asks": [["1", "2", [3]]]})",
      R"({"bids": [["1", "2"]], "asks": [["1", "2"]]})",
      R"({"bids": [null], "asks": ["x"]})",
      R"({"bids": [["1", "2", "a"]], "asks": []} trailing)",
      R"({"bids": [["1", "2", "a"]], "asks": [)",  // cut off
      R"({"sequence": 1.5, "bids": [], "asks": []})",
      R"({"sequence": "x", "bids": [], "asks": []})",
      R"({"sequence": [], "bids": [], "asks": []})",
      R"({"bids": {}, "asks": {}})",
      R"({"message": "NotFound"})",
      R"([])",
      "<html>Bad Gateway</html>",
      "",
  };
  for (const std::string& body : bodies) {
    for (GdaxBookSide side : {GdaxBookSide::Bids, GdaxBookSide::Asks}) {
      SCOPED_TRACE(body + (side == GdaxBookSide::Bids ? " bids" : " asks"));
      const auto want = gdax::CheckedBookSide(body, side);
      for (const auto& pieces : testsupport::Arrivals(body)) {
        gdax::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        const auto got = reader.Finish(body, true);
        ASSERT_TRUE(testsupport::SameEntries(
            got, want, [](const gdax::GdaxPriceSize& e) { return std::pair(e.Price, e.Size); }))
            << pieces.size() << " pieces";
      }
    }
  }
}

// A plain book is read from the pieces alone; a long reply that is no book fails in one line.
TEST(BookSideReader, ReadsAPlainBookFromThePiecesAlone) {
  const std::string body = R"({"sequence": 3, "bids": [["295.96", "0.25", "3b0f1225"]],)"
                           R"( "asks": [["295.97", "5.5", "da863862"], ["296", "1", 2]]})";
  gdax::BookSideReader reader(GdaxBookSide::Asks);
  for (char c : body) reader.Write(std::string_view(&c, 1));
  const auto got = reader.Finish("", false);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Price, 295.97);
  EXPECT_EQ((*got)[1].Size, 1);

  std::string damaged = R"({"bids": [)";
  for (int i = 0; i < 10'000; ++i) damaged += R"(["1", "2", "a"],)";
  damaged += "]}";  // a trailing comma
  gdax::BookSideReader big(GdaxBookSide::Bids);
  big.Write(damaged);
  const auto failed = big.Finish(std::string_view(damaged).substr(0, 65536), false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().message.starts_with(
      "json: the order book reply is not a readable book: {\"bids\": [[\"1\""));
  EXPECT_LT(failed.error().message.size(), 300u);
}

}  // namespace
