// The pure parts of a request: signature, form body and numbers.
#include "bitstamp/request.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

TEST(Sign, MatchesKnownHmacSha256Vectors) {
  // RFC 4231 test case 2, in upper case.
  EXPECT_EQ(bitstamp::Sign("what do ya want for nothing?", "Jefe"),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  // nonce + customer id + key, keyed with the secret.
  EXPECT_EQ(bitstamp::Sign("1512140400000000000123456KEY", "SECRET"),
            "9DE1877C25AA473FB5236B6832BEC7E3A3059C87DFC496B308DC0997B185AED8");
  // A public client signs with an empty secret, customer id and key.
  EXPECT_EQ(bitstamp::Sign("1512140400000000000", ""),
            "EA7215DDC751BE8840DBC2D5305B45CFBCC6E268A69E3BB3AFAF057F29CE53CB");
}

TEST(FormatDecimal, ShortestPlainTextWithoutExponent) {
  const struct {
    double number;
    const char* text;
  } cases[] = {
      {0.25, "0.25"},
      {7000, "7000"},
      {0.5, "0.5"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.00012962, "0.00012962"},
  };
  for (const auto& c : cases) EXPECT_EQ(bitstamp::FormatDecimal(c.number), c.text) << c.text;
}

TEST(SignedBody, BuyOrderBodyHasSortedNamesAndTheSignature) {
  const bitstamp::Form form{{"price", bitstamp::FormatDecimal(7000)},
                            {"amount", bitstamp::FormatDecimal(0.25)}};
  EXPECT_EQ(bitstamp::SignedBody(form, "KEY", "SECRET", "123456", "1512140400000000000"),
            "amount=0.25&key=KEY&nonce=1512140400000000000&price=7000"
            "&signature=9DE1877C25AA473FB5236B6832BEC7E3A3059C87DFC496B308DC0997B185AED8");
}

TEST(SignedBody, CredentialsOverrideFormValuesOfTheSameName) {
  const bitstamp::Form form{{"key", "forged"}, {"id", "a b&c"}};
  EXPECT_EQ(bitstamp::SignedBody(form, "", "", "", "7"),
            "id=a+b%26c&key=&nonce=7&signature=" + bitstamp::Sign("7", ""));
}

TEST(PathSegment, KeepsMarketNamesAndEscapesEverythingElse) {
  EXPECT_EQ(bitstamp::PathSegment("btceur"), "btceur");
  EXPECT_EQ(bitstamp::PathSegment("../x?y=1#z"), "%2E%2E%2Fx%3Fy%3D1%23z");
}

}  // namespace
