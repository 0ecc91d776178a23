// The pure parts of a request: signature, form body, numbers, URL and the archive's window.
#include "cexio/request.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cexio/reply.h"
#include "net/join_url.h"

namespace {

using namespace std::chrono;

TEST(Sign, MatchesKnownHmacSha256Vectors) {
  // RFC 4231 test case 2, in upper case.
  EXPECT_EQ(cexio::Sign("what do ya want for nothing?", "Jefe"),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  // nonce + user name + key, keyed with the secret (worked out with openssl dgst -hmac).
  EXPECT_EQ(cexio::RequestSignature("1512140400000000000", "up123", "KEY", "SECRET"),
            "7B48A3F3F85FB28B6E118B763F66AB3A32E082BEA8A0655DFED34C7CC73A5A74");
}

TEST(SignedBody, PlaceOrderBodyHasSortedNamesAndTheSignature) {
  const cexio::Form form{{"type", "buy"},
                         {"price", cexio::FormatDecimal(7000)},
                         {"amount", cexio::FormatDecimal(0.01)}};
  EXPECT_EQ(cexio::SignedBody(form, "KEY", "SECRET", "up123", "1512140400000000000"),
            "amount=0.01&key=KEY&nonce=1512140400000000000&price=7000"
            "&signature=7B48A3F3F85FB28B6E118B763F66AB3A32E082BEA8A0655DFED34C7CC73A5A74"
            "&type=buy");
}

TEST(SignedBody, CredentialsOverrideFormValuesOfTheSameName) {
  const cexio::Form form{{"key", "forged"}, {"id", "a b&c"}};
  EXPECT_EQ(cexio::SignedBody(form, "", "", "", "7"),
            "id=a+b%26c&key=&nonce=7&signature=" + cexio::Sign("7", ""));
}

TEST(FormatDecimal, ShortestPlainTextWithoutExponent) {
  const struct {
    double number;
    const char* text;
  } cases[] = {
      {0.01, "0.01"}, {7000, "7000"}, {1e-7, "0.0000001"}, {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(cexio::FormatDecimal(c.number), c.text) << c.text;
}

TEST(Paths, JoinTheBaseAndKeepSymbolsInTheirSegments) {
  EXPECT_EQ(net::JoinUrl("https://cex.io/api/", cexio::PairPath("order_book", "BTC", "USD"),
                         net::UrlJoin::InFolder),
            "https://cex.io/api/order_book/BTC/USD");
  EXPECT_EQ(cexio::PairPath("ticker", "../x", "U?S#D"), "ticker/%2E%2E%2Fx/U%3FS%23D");
}

TEST(LastTwelveMonths, GoesBackTwelveCalendarMonthsInWholeSeconds) {
  const struct {
    sys_time<milliseconds> now;
    std::int64_t from;
    std::int64_t to;
  } cases[] = {
      // 2017-12-01 15:00:00.999 UTC: the fraction is cut.
      {sys_days{year{2017} / December / 1} + hours{15} + milliseconds{999}, 1480604400, 1512140400},
      // 29 February has no day in the year before: 1 March 2023.
      {sys_days{year{2024} / February / 29} + hours{10}, 1677664800, 1709200800},
  };
  for (const auto& c : cases) {
    const cexio::DateWindow window = cexio::LastTwelveMonths(c.now);
    EXPECT_EQ(window.from, c.from);
    EXPECT_EQ(window.to, c.to);
  }
}

// CEX.IO's error for too many requests, in either case of letters; other errors are not it.
TEST(RateLimited, KnowsCexiosRateLimitError) {
  EXPECT_TRUE(cexio::RateLimited(net::HttpResponse{200, {}, R"({"error":"Rate limit exceeded"})"}));
  EXPECT_TRUE(cexio::RateLimited(net::HttpResponse{200, {}, R"({"error":"rate limit exceeded"})"}));
  EXPECT_FALSE(cexio::RateLimited(net::HttpResponse{200, {}, R"({"error":"Insufficient funds"})"}));
  EXPECT_FALSE(cexio::RateLimited(net::HttpResponse{200, {}, R"({"ok":"ok"})"}));
}

}  // namespace
