// Error replies: which bodies are errors, and the text of their reason.
#include "bitstamp/reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CheckReply, ReasonInAnyFormBecomesTheErrorText) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"status": "error", "reason": {"__all__": ["Minimum order size is 5.0 EUR."]}})",
       "map[__all__:[Minimum order size is 5.0 EUR.]]"},
      {R"({"status": "error", "reason": "Invalid nonce", "code": "API0004"})", "Invalid nonce"},
      {R"({"reason": null})", "<nil>"},
      {R"({"reason": true})", "true"},
      {R"({"reason": false})", "false"},
      {R"({"reason": 1e-05})", "1e-05"},
      {R"({"reason": 0.0001})", "0.0001"},
      {R"({"reason": -2.5e-7})", "-2.5e-07"},
      {R"({"reason": 1e21})", "1e+21"},
      {R"({"reason": 1.5e300})", "1.5e+300"},
      {R"({"reason": 1e20})", "100000000000000000000"},
      {R"({"reason": 123456789})", "123456789"},
      {R"({"reason": 12.5})", "12.5"},
      {R"({"reason": 0})", "0"},
      {R"({"reason": []})", "[]"},
      {R"({"reason": [1, "a b", null, [true]]})", "[1 a b <nil> [true]]"},
      {R"({"reason": {}})", "map[]"},
      {R"({"reason": {"b": 1, "a": {"d": "x", "c": []}}})", "map[a:map[c:[] d:x] b:1]"},
      {R"({"reason": {"a": 1, "a": 2}})", "map[a:2]"},
      {R"({"reason": "first", "reason": "second"})", "second"},
  };
  for (const auto& c : cases) {
    const auto status = bitstamp::CheckReply(c.body);
    ASSERT_FALSE(status.has_value()) << c.body;
    EXPECT_EQ(status.error().message, c.error) << c.body;
  }
}

TEST(CheckReply, OtherBodiesAreResults) {
  const char* bodies[] = {
      R"([{"reason": "a list is never an error reply"}])",
      R"([])",
      R"({"status": "ok", "id": "1"})",
      R"({"error": "No permission found"})",
      "<html><body><h1>500 Internal Server Error</h1></body></html>",
      "",
      R"({"reason": "truncated)",
      "null",
      "\"reason\"",
  };
  for (const char* body : bodies) EXPECT_TRUE(bitstamp::CheckReply(body).has_value()) << body;
}

// Bitstamp's code for too many requests, in the reply's "response_code" (or "code"); other
// error codes and replies are not it.
TEST(RateLimited, KnowsBitstampsRateLimitCode) {
  const struct {
    const char* body;
    bool limited;
  } cases[] = {
      {R"({"status": "error", "reason": "Request rejected due to exceeded rate limit.",
           "response_code": "400.002"})",
       true},
      {R"({"status": "error", "reason": "Rate limit", "code": "400.002"})", true},
      {R"({"status": "error", "reason": "Insufficient balance.", "response_code": "400.009"})",
       false},
      {R"({"status": "error", "reason": "Invalid nonce", "code": "API0004"})", false},
      {R"([{"response_code": "400.002"}])", false},
      {"<html>busy</html>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bitstamp::RateLimited(net::HttpResponse{400, {}, c.body}), c.limited) << c.body;
  }
}

}  // namespace
