// The streaming reader of a book side must give what the full decoders give for that side,
// errors included, however the body is cut into pieces on its way in.
#include "cexio/book_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/arrivals.h"
#include "support/same_entries.h"

namespace {

using cexio::BookSide;

TEST(BookSideReader, AgreesWithTheFullDecodersHoweverTheBodyArrives) {
  const std::string bodies[] = {
      // CEX.IO's documented shape, with short, empty, null and odd entries.
      R"({"timestamp": 1513175093, "bids": [[15500.3, 0.0139], [15500.1], [], null, [null, 2]],)"
      R"( "asks": [[15573.5, 1.5, 7], [15574.2, 0.54, {"x": [1]}]], "pair": "BTC:USD",)"
      R"( "id": 66478439, "sell_total": "316.11", "buy_total": "4000014.96"})",
      R"(  {"bids": [], "asks": []}  )",
      R"({"bids": [[1e3, -0], [0.1e-2, 123456789012345678]], "asks": []})",
      R"({"bids": [[12345678901234567890, 1]], "asks": []})",  // beyond 18 digits
      R"({"bids": [[1e400, 1]], "asks": []})",
      R"({"bids": [[1, 1]], "asks": [[123456789012345678901234567890, 1e-400]]})",
      R"({"bids": [[1, 2]], "asks": [], "bids": [[3, 4]]})",  // a later duplicate
      R"({"bids": [[1, 2]], "asks": [], "bids": null})",
      R"({"bids": null, "asks": null})",
      R"({"asks": [[1, 2]]})",
      R"({"error": "Invalid Symbols Pair"})",
      R"({"bids": [], "asks": [], "error": "Rate limit exceeded"})",
      R"({"bids": [], "asks": []} trailing)",
      R"({"bids": [[1, 2]], "asks": [)",  // cut off
      R"({"bids": [["15500.3", 1]], "asks": [[true, 1]]})",
      R"({"bids": [[1, nulx]], "asks": []})",
      R"({"bids": {"1": 2}, "asks": {}})",
      R"([])",
      R"(<html><body>502 Bad Gateway</body></html>)",
      "",
  };
  for (const std::string& body : bodies) {
    for (BookSide side : {BookSide::Bids, BookSide::Asks}) {
      SCOPED_TRACE(body + (side == BookSide::Bids ? " bids" : " asks"));
      const auto want = cexio::CheckedBookSide(body, side);
      for (const auto& pieces : testsupport::Arrivals(body)) {
        cexio::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        const auto got = reader.Finish(body, true);
        ASSERT_TRUE(testsupport::SameEntries(
            got, want, [](const cexio::BookEntry& e) { return std::pair(e.Price(), e.Size()); }))
            << pieces.size() << " pieces";
      }
    }
  }
}

// A plain book is read from the pieces alone; a long reply that is no book fails in one line.
TEST(BookSideReader, ReadsAPlainBookFromThePiecesAlone) {
  const std::string body = R"({"timestamp": 1, "bids": [[15500.3, 0.0139], [15500.1, null]],)"
                           R"( "asks": [[15573.5, 1.5]], "pair": "BTC:USD"})";
  cexio::BookSideReader reader(BookSide::Bids);
  for (char c : body) reader.Write(std::string_view(&c, 1));
  const auto got = reader.Finish("", false);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Price(), 15500.3);
  EXPECT_EQ((*got)[0].Size(), 0.0139);
  EXPECT_EQ((*got)[1].Size(), 0);

  const std::string error = R"({"error": ")" + std::string(100'000, 'x') + "\"}";
  cexio::BookSideReader big(BookSide::Asks);
  big.Write(error);
  const auto failed = big.Finish(std::string_view(error).substr(0, 65536), false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().message.starts_with(
      "json: the order book reply is not a readable book: {\"error\": \"xxx"));
  EXPECT_LT(failed.error().message.size(), 300u);
}

}  // namespace
