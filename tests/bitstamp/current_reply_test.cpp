// Today's error replies: each is a refusal in the exchange's own words; other bodies pass.
#include "bitstamp/current_reply.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckCurrentReply, RefusesEveryErrorFormWithTheExchangesText) {
  const struct {
    const char* body;
    const char* refusal;  // null: the body passes
  } cases[] = {
      {R"({"status": "error", "reason": "Invalid nonce", "code": "API0004"})", "Invalid nonce"},
      {R"({"status": "error", "reason": {"__all__": ["Minimum order size is 5.0 EUR."]}})",
       "map[__all__:[Minimum order size is 5.0 EUR.]]"},
      {R"({"status": "error", "reason": {"__all__": ["Trading is currently unavailable."]},)"
       R"( "response_code": "403.004"})",
       "map[__all__:[Trading is currently unavailable.]]"},
      {R"({"status": "error", "response_code": "400.002",)"
       R"( "response_explanation": "Request rejected due to exceeded rate limit"})",
       "Request rejected due to exceeded rate limit"},
      {R"({"status": "error", "response_code": "404.002"})", "404.002"},
      {R"({"status": "error", "code": "API0017"})", "API0017"},
      {R"({"status": "error"})", "error"},
      {R"({"error": "Bitstamp.net is under scheduled maintenance. We'll be back soon."})",
       "Bitstamp.net is under scheduled maintenance. We'll be back soon."},
      {R"({"id": "2814205012", "market": "BTC/EUR", "status": "Open"})", nullptr},
      {R"({"id": 1, "error": false})", nullptr},
      {"[]", nullptr},
      {"<html>502 Bad Gateway</html>", nullptr},
  };
  for (const auto& c : cases) {
    const net::Status status = bitstamp::CheckCurrentReply(c.body);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(status.has_value()) << c.body;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << c.body;
    EXPECT_EQ(status.error().message, c.refusal);
    EXPECT_TRUE(status.error().refused) << c.body;
  }
}

}  // namespace
