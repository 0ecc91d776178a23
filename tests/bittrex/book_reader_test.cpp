// The streaming reader of the order book must give what the envelope and the full decoder give,
// errors included, however the body is cut into pieces on its way in.
#include "bittrex/book_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bittrex/envelope.h"
#include "support/arrivals.h"
#include "support/same_entries.h"

namespace {

net::HttpResponse Response(long status, std::string body) {
  net::HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

TEST(BookReader, AgreesWithTheFullDecoderHoweverTheBodyArrives) {
  const std::string bodies[] = {
      // Bittrex's documented reply of one side (type=buy).
      R"({"success": true, "message": "", "result": [{"Quantity": 12.37, "Rate": 0.02525},)"
      R"( {"Rate": 0.0252, "Quantity": 1e-3, "Extra": [1, {"a": 2}]}]})",
      R"(  {"result": [], "success": true}  )",
      R"({"success": true, "message": "", "result": [{"Quantity": 1, "Rate": 2}],)"
      R"( "result": [{"Quantity": 3, "Rate": 4}]})",
      R"({"success": true, "result": [{"Quantity": 12345678901234567890, "Rate": 1}]})",
      R"({"success": true, "result": [{"Quantity": 1e400, "Rate": 1}]})",
      R"({"success": true, "result": [{"Quantity": null, "Rate": 1}]})",
      R"({"success": true, "result": [{"Quantity": "1", "Rate": 1}]})",
      R"({"success": true, "result": [{"Rate": 1}]})",
      R"({"success": true, "result": [[1, 2]]})",
      R"({"success": true, "result": null})",
      R"({"success": true, "result": {}})",
      R"({"success": true})",
      R"({"success": false, "message": "INVALID_MARKET", "result": null})",
      R"({"success": "true", "message": "", "result": []})",
      R"({"success": true, "result": []} trailing)",
      R"({"success": true, "result": [{"Quantity": 1, "Rate": 2})",  // cut off
      R"([])",
      R"(<html><body>502 Bad Gateway</body></html>)",
      "",
  };
  for (const std::string& body : bodies) {
    for (long status : {200L, 503L}) {
      SCOPED_TRACE(body + " " + std::to_string(status));
      const net::HttpResponse response = Response(status, body);
      const auto want =
          bittrex::DecodeReply<std::vector<bittrex::BittrexBookEntry>>(response, bittrex::ReadBook);
      for (const auto& pieces : testsupport::Arrivals(body)) {
        bittrex::BookReader reader;
        for (std::string_view piece : pieces) reader.Write(piece);
        const auto got = reader.Finish(response);
        ASSERT_TRUE(testsupport::SameEntries(
            got, want,
            [](const bittrex::BittrexBookEntry& e) { return std::pair(e.Quantity, e.Rate); }))
            << pieces.size() << " pieces";
      }
    }
  }
}

// A plain reply is read from the pieces alone; a long reply that is not one fails in one line.
TEST(BookReader, ReadsAPlainReplyFromThePiecesAlone) {
  const std::string body = R"({"success": true, "message": "", "result": [{"Quantity": 12.37,)"
                           R"( "Rate": 0.02525}, {"Quantity": 1, "Rate": 0.0252}]})";
  bittrex::BookReader reader;
  for (char c : body) reader.Write(std::string_view(&c, 1));
  net::HttpResponse kept = Response(200, "");
  kept.cut = true;
  const auto got = reader.Finish(kept);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Quantity, 12.37);
  EXPECT_EQ((*got)[1].Rate, 0.0252);

  const std::string refusal =
      R"({"success": false, "message": ")" + std::string(100'000, 'x') + R"(", "result": null})";
  bittrex::BookReader big;
  big.Write(refusal);
  net::HttpResponse start = Response(200, refusal.substr(0, 65536));
  start.cut = true;
  const auto failed = big.Finish(start);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().message.starts_with(
      "json: the order book reply is not a readable book: {\"success\": false"));
  EXPECT_LT(failed.error().message.size(), 300u);
}

}  // namespace
