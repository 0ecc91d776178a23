// The pure pieces of the GDAX stand-in: its signature agrees with the bot's own signing, its
// order ids go back to the venue's numbers and nothing else does, and order numbers are read as
// GDAX reads them.
#include "sim/gdax/wire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "gdax/request.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(GdaxProtocol, SignsAsTheBotSigns) {
  const std::string message = "1512140400GET/orders?status=open";
  EXPECT_EQ(sim::GdaxSign(message, "c2VjcmV0"), gdax::gdaxGenerateSignature(message, "c2VjcmV0"));
  EXPECT_EQ(sim::GdaxSign(message, ""), gdax::gdaxGenerateSignature(message, ""));
  EXPECT_EQ(sim::GdaxSign(message, "c2VjcmV0="), std::nullopt);
  EXPECT_EQ(sim::GdaxSign(message, "not*base64!"), std::nullopt);
}

TEST(GdaxProtocol, ChecksTheHeadersInGdaxsOrder) {
  const sim::GdaxCredentials demo{"c2VjcmV0", "KEY", "PASS", "user", "profile"};
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1512140400));
  const std::string sign = sim::GdaxSign("1512140400POST/orders{}", demo.secret).value();
  struct Case {
    sim::GdaxSigned sent;
    const char* problem;
  };
  const Case cases[] = {
      {{"KEY", sign, "1512140400", "PASS"}, ""},
      {{"KEY", sign, "1512140400.25", "PASS"}, "invalid signature"},  // signs the text sent
      {{"", sign, "1512140400", "PASS"}, "CB-ACCESS-KEY header is required"},
      {{"KEY", "", "1512140400", "PASS"}, "CB-ACCESS-SIGN header is required"},
      {{"KEY", sign, "", "PASS"}, "CB-ACCESS-TIMESTAMP header is required"},
      {{"KEY", sign, "1512140400", ""}, "CB-ACCESS-PASSPHRASE header is required"},
      {{"KEY", sign, "-1512140400", "PASS"}, "invalid timestamp"},
      {{"KEY", sign, "1512140431", "PASS"}, "request timestamp expired"},
      {{"KEY", sign, "1512140369", "PASS"}, "request timestamp expired"},
      {{"OTHER", sign, "1512140400", "PASS"}, "Invalid API Key"},
      {{"KEY", sign, "1512140400", "OTHER"}, "Invalid Passphrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.timestamp + " " + c.sent.key);
    EXPECT_EQ(sim::GdaxCheckSigned(c.sent, demo, "POST", "/orders", "{}", now), c.problem);
  }
}

TEST(GdaxProtocol, OrderIdsGoBackToTheirNumbersOnly) {
  for (std::uint64_t number : {1ULL, 42ULL, 1000003ULL, 0xFFFFFFFFFFFFULL}) {
    const std::string id = sim::GdaxOrderId(number);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');  // a version 4 UUID
    EXPECT_EQ(sim::GdaxOrderNumber(id), number);
  }
  std::string other = sim::GdaxOrderId(42);
  other[0] = other[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(sim::GdaxOrderNumber(other), std::nullopt);
  EXPECT_EQ(sim::GdaxOrderNumber("42"), std::nullopt);
  EXPECT_EQ(sim::GdaxOrderNumber(""), std::nullopt);
}

TEST(GdaxProtocol, ReadsDecimalsAsOrdersCarryThem) {
  int places = -1;
  EXPECT_EQ(sim::GdaxReadDecimal("6300.10", &places), 6300.1);
  EXPECT_EQ(places, 1);
  EXPECT_EQ(sim::GdaxReadDecimal("0.01", &places), 0.01);
  EXPECT_EQ(places, 2);
  EXPECT_EQ(sim::GdaxReadDecimal("812", &places), 812);
  EXPECT_EQ(places, 0);
  for (const char* bad : {"", "-1", "1e-7", ".5", "5.", "1,5", " 1", "inf", "nan"}) {
    EXPECT_EQ(sim::GdaxReadDecimal(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(sim::GdaxFixed(0.5, 8), "0.50000000");
  EXPECT_EQ(sim::GdaxFixed(-0.0000000001, 2), "0.00");
  EXPECT_EQ(sim::GdaxIncrement(2), "0.01");
  EXPECT_EQ(sim::GdaxIncrement(0), "1");
  EXPECT_EQ(sim::GdaxTimeText(
                std::chrono::system_clock::time_point(std::chrono::microseconds(1415398768578544))),
            "2014-11-07T22:19:28.578544Z");
}

TEST(GdaxProtocol, ReadsQueries) {
  EXPECT_THAT(sim::GdaxQueryValues("after=12&status=open&status=done&product_id=BTC%2DEUR&x"),
              ElementsAre(Pair("after", "12"), Pair("status", "open"), Pair("status", "done"),
                          Pair("product_id", "BTC-EUR"), Pair("x", "")));
}

}  // namespace
