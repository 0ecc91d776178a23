// A server (or a proxy in front of it) that echoes the request back must not carry the key, the
// secret or the signature into an error text, whichever way the echo comes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bitstamp/client.h"
#include "net/clock.h"
#include "support/fake_http_server.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FakeRequest;
using testsupport::FakeResponse;

constexpr const char* kKey = "KEYKEYKEY";
constexpr const char* kSecret = "SECRETSECRET";

// The value of `name` in a form body (values here need no decoding).
std::string FormValue(const std::string& body, const std::string& name) {
  const auto at = body.find(name + "=");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  return body.substr(start, body.find('&', start) - start);
}

struct Echo {
  const char* name;
  FakeResponse (*answer)(const FakeRequest&);
};

TEST(BitstampEcho, ErrorTextsNeverCarryTheRequestsSecrets) {
  const Echo echoes[] = {
      {"as an error reason",
       [](const FakeRequest& r) {
         return FakeResponse::Json(R"({"status":"error","reason":")" + r.body + R"("})");
       }},
      {"in a page that does not decode",
       [](const FakeRequest& r) {
         return FakeResponse{500, {}, "<pre>" + r.body + "</pre>"};
       }},
      {"with the secret too",
       [](const FakeRequest& r) {
         return FakeResponse{502, {}, r.body + kSecret};
       }},
  };
  for (const Echo& echo : echoes) {
    testsupport::FakeHttpServer server(echo.answer);
    bitstamp::Client client(server.BaseUrl() + "/api/v2", kKey, kSecret, "123456",
                            net::HttpOptions{}, net::SystemClock());
    auto book = client.OrderBook("btceur");
    ASSERT_FALSE(book.has_value()) << echo.name;
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string sent = server.Requests().front().body;
    const std::string signature = FormValue(sent, "signature");
    ASSERT_EQ(signature.size(), 64u);
    const std::string& message = book.error().message;
    EXPECT_THAT(message, HasSubstr("[redacted]")) << echo.name;
    EXPECT_THAT(message, Not(HasSubstr(kKey))) << echo.name;
    EXPECT_THAT(message, Not(HasSubstr(kSecret))) << echo.name;
    EXPECT_THAT(message, Not(HasSubstr(signature))) << echo.name;
    EXPECT_THAT(message, HasSubstr(FormValue(sent, "nonce"))) << echo.name;
  }
}

}  // namespace
