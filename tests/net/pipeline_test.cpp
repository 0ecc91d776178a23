#include "net/pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_http_server.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FakeHttpServer;
using testsupport::FakeRequest;
using testsupport::FakeResponse;

// A decoder as a wire client writes one: a body starting with "error" is the exchange refusing
// the request, any other body the record itself.
net::Result<std::string> Decode(const net::HttpResponse& response) {
  if (response.body.starts_with("error")) return net::Refused(response.body);
  return response.body;
}

net::SignedRequest Request(const std::string& base) {
  return {{"POST", base + "/order", {{"X-Key", "KEY123"}}, "signature=SIG456"},
          {"KEY123", "SECRET789", "SIG456", ""}};
}

// A server or proxy that echoes the request puts the key and the signature into the reply, and
// so into the error text; none of the secrets may come out, whatever failed.
TEST(Pipeline, RedactsTheSecretsFromEveryError) {
  const struct {
    const char* name;
    FakeResponse answer;
  } cases[] = {
      {"error reply", FakeResponse{400, {}, "error: KEY123 SIG456 SECRET789", false}},
      {"echo in a 500", FakeResponse{500, {}, "error: bad KEY123", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server([&](const FakeRequest&) { return c.answer; });
    net::Pipeline pipeline;
    auto result = pipeline.Call(Request(server.BaseUrl()), Decode);
    ASSERT_FALSE(result.has_value());
    EXPECT_THAT(result.error().message, HasSubstr("[redacted]"));
    for (const char* secret : {"KEY123", "SIG456", "SECRET789"}) {
      EXPECT_THAT(result.error().message, Not(HasSubstr(secret)));
    }
  }
}

// Only an answer that says no is a refusal; a 5xx may come after the request was carried out,
// and a lost connection says nothing either way.
TEST(Pipeline, TellsARefusalFromAnUnknownOutcome) {
  const struct {
    const char* name;
    FakeResponse answer;
    bool refused;
  } cases[] = {
      {"error reply", FakeResponse{400, {}, "error: minimum size", false}, true},
      {"error reply with a 5xx", FakeResponse{503, {}, "error: busy", false}, false},
      {"connection dropped", FakeResponse::Dropped(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server([&](const FakeRequest&) { return c.answer; });
    net::Pipeline pipeline;
    auto result = pipeline.Call(Request(server.BaseUrl()), Decode);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().refused, c.refused);
  }
}

TEST(Pipeline, ReturnsTheDecodedRecord) {
  FakeHttpServer server([](const FakeRequest& r) { return FakeResponse::Json("got " + r.body); });
  net::Pipeline pipeline;
  EXPECT_EQ(pipeline.Call(Request(server.BaseUrl()), Decode), "got signature=SIG456");
}

}  // namespace
