// The pure parts of a request: the signature (against vectors computed with the openssl command
// line), the signed text, the timestamp and the paths.
#include "gdax/request.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// Base64 of the 32 bytes "dipharvester test secret, 32 b!!".
constexpr char kSecret[] = "ZGlwaGFydmVzdGVyIHRlc3Qgc2VjcmV0LCAzMiBiISE=";

TEST(GdaxGenerateSignature, MatchesVectorsComputedWithOpenssl) {
  const struct {
    const char* message;
    const char* secret;
    const char* signature;
  } cases[] = {
      // RFC 4231 test case 2: the key "Jefe", given in Base64.
      {"what do ya want for nothing?", "SmVmZQ==", "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM="},
      {"1512140400GET/orders?status=open", kSecret, "8G5XG+GcZj0FPxvzZcNIQS6bzLc+AjEJdM7uXcLPKTM="},
      {"1512140400POST/orders"
       R"({"type":"limit","size":"0.01","side":"sell","product_id":"BTC-EUR","price":"812.5",)"
       R"("id":"","created_at":"0001-01-01T00:00:00Z"})",
       kSecret, "Rqpf6lCS1K4UTh8CMf/S64FDczHPD5X8eLkhBqE1LEs="},
      // The feed subscription signs the same way, with the path /users/self.
      {"1512140400GET/users/self", kSecret, "lhQURrFeHdwJxOUIsovXo8OXpOPEK23MZmmkyfmBmGo="},
      // A public client signs with the empty key.
      {"1512140400GET/products", "", "ENswp1ZSGZLMNN1wwFfeK35B5LsZ7pW1MCPJ+3BVq+g="},
  };
  for (const auto& c : cases) {
    auto signature = gdax::gdaxGenerateSignature(c.message, c.secret);
    ASSERT_TRUE(signature.has_value()) << c.message;
    EXPECT_EQ(*signature, c.signature) << c.message;
  }
}

TEST(GdaxGenerateSignature, RefusesASecretThatIsNotBase64WithoutShowingIt) {
  for (const char* secret : {"c2VjcmV0LXNlY3JldA=x", "c2VjcmV0*", "c2Vj\ncmV0",
                             "c2VjcmV0LXNlY3JldA", "=c2VjcmV0LXNlY3J", "c2==cmV0", "secret"}) {
    auto signature = gdax::gdaxGenerateSignature("1512140400GET/products", secret);
    ASSERT_FALSE(signature.has_value()) << secret;
    EXPECT_EQ(signature.error().message, gdax::kBadSecret);
  }
}

TEST(DecodeBase64, ReadsEveryPaddingLength) {
  EXPECT_EQ(gdax::DecodeBase64("").value(), "");
  EXPECT_EQ(gdax::DecodeBase64("YQ==").value(), "a");
  EXPECT_EQ(gdax::DecodeBase64("YWI=").value(), "ab");
  EXPECT_EQ(gdax::DecodeBase64("YWJj").value(), "abc");
  EXPECT_EQ(gdax::DecodeBase64("+/+/").value(), "\xfb\xff\xbf");
  EXPECT_FALSE(gdax::DecodeBase64("YQ=").has_value());
  EXPECT_FALSE(gdax::DecodeBase64("Y===").has_value());
  EXPECT_FALSE(gdax::DecodeBase64("YQ==YQ==").has_value());
  EXPECT_FALSE(gdax::DecodeBase64("-_-_").has_value());  // the URL alphabet is not standard
}

TEST(SignedText, JoinsTimestampMethodPathAndBody) {
  EXPECT_EQ(gdax::SignedText("1512140400", "GET", "/orders?status=open", ""),
            "1512140400GET/orders?status=open");
  EXPECT_EQ(gdax::SignedText("1512140400", "POST", "/orders", R"({"a":1})"),
            R"(1512140400POST/orders{"a":1})");
}

TEST(Timestamp, WholeSecondsRoundedDown) {
  const auto start = sys_days{year{2017} / December / 1} + hours{15};
  EXPECT_EQ(gdax::Timestamp(start), "1512140400");
  EXPECT_EQ(gdax::Timestamp(start + milliseconds{999}), "1512140400");
}

TEST(PathWithQuery, WritesTheNamesSortedAndEscaped) {
  EXPECT_EQ(gdax::PathWithQuery("/orders", {}), "/orders");
  EXPECT_EQ(gdax::PathWithQuery("/orders", {{"status", "open"}, {"after", "1071"}}),
            "/orders?after=1071&status=open");
  EXPECT_EQ(gdax::PathWithQuery("/fills", {{"product_id", "BTC-EUR"}}),
            "/fills?product_id=BTC-EUR");
  EXPECT_EQ(gdax::PathWithQuery("/fills", {{"product_id", "a b&c"}}), "/fills?product_id=a+b%26c");
}

TEST(PathSegment, KeepsIdsAndEscapesEverythingElse) {
  EXPECT_EQ(gdax::PathSegment("BTC-EUR"), "BTC-EUR");
  EXPECT_EQ(gdax::PathSegment("d0c5340b-6d6c-49d9-b567-48c4bfca13d2"),
            "d0c5340b-6d6c-49d9-b567-48c4bfca13d2");
  EXPECT_EQ(gdax::PathSegment("../x?y=1#z"), "%2E%2E%2Fx%3Fy%3D1%23z");
}

}  // namespace
