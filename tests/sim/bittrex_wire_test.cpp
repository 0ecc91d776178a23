// The pure pieces of the Bittrex stand-in: the query as it arrived, the signature check, the nonce
// rule, the uuids of orders and the text forms of numbers and times.
#include "sim/bittrex/wire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>

#include "bittrex/request.h"

namespace {

using namespace sim::bittrex_wire;

TEST(BittrexWire, SignatureIsHmacSha512InLowerCaseHex) {
  // RFC 4231, test case 2.
  EXPECT_EQ(Signature("what do ya want for nothing?", "Jefe"),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
            "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

TEST(BittrexWire, SignatureCheckTakesTheClientsSignatureOfTheSameUrl) {
  const std::string url = bittrex::SignedUrl("http://127.0.0.1:8080/api/v1.1", "market/buylimit",
                                             {{"market", "BTC-LTC"}, {"quantity", "1.00000000"}},
                                             "KEY", "1512881475002000000");
  const std::string text =
      SignedText("127.0.0.1:8080", url.substr(std::string("http://127.0.0.1:8080").size()));
  EXPECT_EQ(text, url);
  const std::string apisign = bittrex::Sign(url, "SECRET");
  EXPECT_TRUE(SignatureMatches(apisign, text, "SECRET"));
  std::string upper = apisign;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(SignatureMatches(upper, text, "SECRET"));
  EXPECT_FALSE(SignatureMatches(apisign, text, "OTHER"));
  EXPECT_FALSE(SignatureMatches(apisign, text + "&x=1", "SECRET"));
  EXPECT_FALSE(SignatureMatches(apisign.substr(1), text, "SECRET"));
  EXPECT_FALSE(SignatureMatches("", text, "SECRET"));
}

TEST(BittrexWire, NonceMustGrow) {
  struct Case {
    const char* nonce;
    const char* last;
    bool grows;
  };
  const Case cases[] = {
      {"1", "", true},
      {"1512881475002000001", "1512881475002000000", true},
      {"1512881475002000000", "1512881475002000000", false},
      {"999", "1000", false},
      {"10000", "9999", true},
      {"0010", "9", true},
      {"", "", false},
      {"12a", "", false},
      {"-5", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NonceGrows(c.nonce, c.last), c.grows) << c.nonce << " after " << c.last;
  }
}

TEST(BittrexWire, UuidsNameTheirOrderAndNothingElse) {
  for (const std::uint64_t id : {std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{987654321}}) {
    const std::string uuid = UuidOf(id);
    ASSERT_TRUE(IsUuid(uuid)) << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_EQ(IdOfUuid(uuid), id);
    std::string upper = uuid;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(IdOfUuid(upper), id);
    std::string other = uuid;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(IdOfUuid(other), std::nullopt) << other;
  }
  EXPECT_NE(UuidOf(1), UuidOf(2));
  EXPECT_TRUE(UuidOf(42).ends_with("-000000000042")) << UuidOf(42);
  EXPECT_FALSE(IsUuid("0cb4c4e4-bdc7-4e13-8c13-00000000001"));
  EXPECT_FALSE(IsUuid("0cb4c4e4xbdc7-4e13-8c13-000000000001"));
  EXPECT_FALSE(IsUuid("0cb4c4e4-bdc7-4e13-8c13-00000000000g"));
  EXPECT_TRUE(IsUuid("0cb4c4e4-bdc7-4e13-8c13-000000000001"));
  EXPECT_EQ(IdOfUuid("0cb4c4e4-bdc7-4e13-8c13-000000000001"), std::nullopt);
}

TEST(BittrexWire, AmountsArePlainDecimalsCutAtEightDecimals) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.50000000", 1.5},
      {"1", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"0.000123456789", 0.00012345},
      {"0", 0.0},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"abc", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAmount(c.text), c.value) << '"' << c.text << '"';
}

TEST(BittrexWire, NumbersHaveEightDecimals) {
  EXPECT_EQ(Number8(0.01), "0.01000000");
  EXPECT_EQ(Number8(43000), "43000.00000000");
  EXPECT_EQ(Number8(0.000000004), "0.00000000");
}

TEST(BittrexWire, TimesShowTheirMillisecondsAsBittrexDoes) {
  using namespace std::chrono;
  const sim::Time second = sys_days{2014y / July / 9} + 3h + 55min + 48s;
  EXPECT_EQ(TimeText(second), "2014-07-09T03:55:48");
  EXPECT_EQ(TimeText(second + 770ms), "2014-07-09T03:55:48.77");
  EXPECT_EQ(TimeText(second + 667ms + 400us), "2014-07-09T03:55:48.667");
  EXPECT_EQ(TimeText(second + 5ms), "2014-07-09T03:55:48.005");
}

TEST(BittrexWire, QueriesAreDecodedInOrder) {
  const QueryFields fields = DecodeQuery("apikey=K&market=BTC-LTC&x=a%2Fb+c&flag&&bad=%zz%4");
  const QueryFields expected{
      {"apikey", "K"}, {"market", "BTC-LTC"}, {"x", "a/b c"}, {"flag", ""}, {"bad", "%zz%4"}};
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(Field(fields, "market"), "BTC-LTC");
  EXPECT_EQ(Field(fields, "flag"), "");
  EXPECT_EQ(Field(fields, "nonce"), std::nullopt);
  EXPECT_TRUE(DecodeQuery("").empty());
}

TEST(BittrexWire, MarketsAreNamedQuoteFirst) {
  sim::MarketTerms ltc;
  ltc.base = "LTC";
  ltc.quote = "BTC";
  EXPECT_EQ(MarketName(ltc), "BTC-LTC");
  EXPECT_EQ(ltc.Key(), "LTC-BTC");
}

}  // namespace
