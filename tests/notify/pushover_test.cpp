// The Pushover client against a fake Pushover over HTTPS: the test CA is trusted through the
// client's CA file, so every call also runs the real certificate verification.
#include "notify/pushover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "support/fake_pushover.h"
#include "support/test_tls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::FakePushover;
using testsupport::FakeRequest;
using testsupport::FakeResponse;

using Field = std::pair<std::string, std::string>;

constexpr const char* kApp = FakePushover::kAppToken;
constexpr const char* kUser = FakePushover::kUserKey;

// `key` with its byte at `index` replaced by `byte`.
std::string WithByte(std::string key, std::size_t index, char byte) {
  key[index] = byte;
  return key;
}

class PushoverTest : public ::testing::Test {
 protected:
  net::Status Verify(std::string_view app, std::string_view user) {
    return notify::PushoverVerifyRecipient(api_, app, user);
  }
  net::Status Send(std::string_view app, std::string_view user, std::string_view message,
                   std::string_view title = "Bitstamp - ERROR") {
    return notify::PushoverSendMessage(api_, app, user, message, title);
  }
  // Answers every message with the documented success body and `headers`.
  void AcceptWithHeaders(testsupport::FakeHeaders headers) {
    pushover_.SetHandler([headers](const FakeRequest&) {
      FakeResponse reply =
          FakeResponse::Json(R"({"status":1,"request":"e460545a-8e5c-4bfd-b2ec-f3c3a1dbcbea"})");
      reply.headers.insert(reply.headers.end(), headers.begin(), headers.end());
      return reply;
    });
  }
  std::string Url(std::string_view path) const { return pushover_.BaseUrl() + std::string(path); }

  FakePushover pushover_;
  net::HttpClient http_{{.requestTimeout = std::chrono::seconds(10),
                         .caFile = testsupport::TestCertificates().caFile}};
  notify::Pushover api_{&http_, pushover_.BaseUrl()};
};

TEST_F(PushoverTest, VerifiesARecipientWithAnExactForm) {
  ASSERT_TRUE(Verify(kApp, kUser).has_value());
  ASSERT_EQ(pushover_.Requests().size(), 1u);
  FakeRequest request = pushover_.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/1/users/validate.json");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, std::string("token=") + kApp + "&user=" + kUser);
}

TEST_F(PushoverTest, RefusesARecipientThePushoverServiceDoesNotKnow) {
  std::string unknown = "uQiRzpo4DXghDmr9QzzfQu27cmVRsH";
  EXPECT_EQ(Verify(kApp, unknown).error().message, "pushover: invalid recipient");
  EXPECT_EQ(pushover_.Requests().size(), 1u);
}

TEST_F(PushoverTest, SendsAMessageWithAnExactForm) {
  ASSERT_TRUE(Send(kApp, kUser, "Sold 0.5 BTC at 7000 & 1% fee", "Bitstamp - FILLED").has_value());
  ASSERT_EQ(pushover_.Requests().size(), 1u);
  FakeRequest request = pushover_.Requests()[0];
  EXPECT_EQ(request.target, "/1/messages.json");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, std::string("token=") + kApp + "&user=" + kUser +
                              "&message=Sold+0.5+BTC+at+7000+%26+1%25+fee&priority=0"
                              "&title=Bitstamp+-+FILLED");
  EXPECT_THAT(
      pushover_.Messages(),
      ElementsAre(ElementsAre(Field{"token", kApp}, Field{"user", kUser},
                              Field{"message", "Sold 0.5 BTC at 7000 & 1% fee"},
                              Field{"priority", "0"}, Field{"title", "Bitstamp - FILLED"})));
}

TEST_F(PushoverTest, ReportsTheServicesErrorsOneALine) {
  std::string unknown = "uQiRzpo4DXghDmr9QzzfQu27cmVRsH";
  EXPECT_EQ(Send(kApp, unknown, "hello").error().message,
            "Errors:\nuser identifier is not a valid user, group, or subscribed user key");

  pushover_.SetHandler([](const FakeRequest&) {
    return FakeResponse::Json(
        R"({"message":"cannot be blank","errors":["message cannot be blank","title is too long"],"status":0,"request":"r"})",
        400);
  });
  EXPECT_EQ(Send(kApp, kUser, "hello").error().message,
            "Errors:\nmessage cannot be blank\ntitle is too long");
}

TEST_F(PushoverTest, NeedsEachRateLimitHeaderOnceAsAnInteger) {
  using Headers = testsupport::FakeHeaders;
  const Headers limit = {{"X-Limit-App-Limit", "10000"}};
  const Headers remaining = {{"X-Limit-App-Remaining", "7496"}};
  const Headers reset = {{"X-Limit-App-Reset", "1393653600"}};
  auto join = [](std::initializer_list<Headers> parts) {
    Headers all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    Headers headers;
    bool ok;
  } cases[] = {
      {"all three", join({limit, remaining, reset}), true},
      {"names in lower case",
       {{"x-limit-app-limit", "1"}, {"x-limit-app-remaining", "0"}, {"x-limit-app-reset", "2"}},
       true},
      {"none", {}, false},
      {"reset missing", join({limit, remaining}), false},
      {"limit doubled", join({limit, limit, remaining, reset}), false},
      {"remaining not an integer", join({limit, {{"X-Limit-App-Remaining", "many"}}, reset}),
       false},
      {"reset a decimal", join({limit, remaining, {{"X-Limit-App-Reset", "1.5"}}}), false},
      {"limit empty", join({{{"X-Limit-App-Limit", ""}}, remaining, reset}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AcceptWithHeaders(c.headers);
    auto sent = Send(kApp, kUser, "hello");
    if (c.ok) {
      EXPECT_TRUE(sent.has_value()) << sent.error().message;
    } else {
      ASSERT_FALSE(sent.has_value());
      EXPECT_EQ(sent.error().message, "pushover: invalid headers in server response");
    }
  }
}

TEST_F(PushoverTest, TreatsServerErrorsAndNonJsonReplies) {
  struct Case {
    const char* name;
    FakeResponse reply;
    const char* error;  // exact text, or the beginning of a JSON decoding error
    bool exact;
  } cases[] = {
      {"500", {500, {}, R"({"status":1})"}, "pushover: http error", true},
      {"503 html", {503, {}, "<html>down</html>"}, "pushover: http error", true},
      {"html with 200", {200, {{"Content-Type", "text/html"}}, "<html>hi</html>"}, "json: ", false},
      {"empty 400", {400, {}, ""}, "json: ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pushover_.SetHandler([&](const FakeRequest&) { return c.reply; });
    for (auto result : {Verify(kApp, kUser), Send(kApp, kUser, "hello")}) {
      ASSERT_FALSE(result.has_value());
      if (c.exact) {
        EXPECT_EQ(result.error().message, c.error);
      } else {
        EXPECT_THAT(result.error().message, StartsWith(c.error));
      }
    }
  }
}

TEST_F(PushoverTest, GivesUpOnAServerThatNeverAnswers) {
  pushover_.SetHandler([](const FakeRequest&) { return FakeResponse::Silence(); });
  net::HttpClient quick({.requestTimeout = std::chrono::milliseconds(300),
                         .caFile = testsupport::TestCertificates().caFile});
  notify::Pushover api{&quick, pushover_.BaseUrl()};
  EXPECT_EQ(notify::PushoverSendMessage(api, kApp, kUser, "hello", "t").error().message,
            "http: POST " + Url("/messages.json") + ": time limit exceeded");
  EXPECT_EQ(notify::PushoverVerifyRecipient(api, kApp, kUser).error().message,
            "http: POST " + Url("/users/validate.json") + ": time limit exceeded");
}

TEST(Pushover, RefusesAServerWithAnUntrustedCertificate) {
  testsupport::FakeHttpServer impostor(&FakePushover::Documented,
                                       testsupport::TestCertificates().untrusted);
  net::HttpClient http({.caFile = testsupport::TestCertificates().caFile});
  notify::Pushover api{&http, impostor.BaseUrl() + "/1"};
  auto sent = notify::PushoverSendMessage(api, kApp, kUser, "hello", "t");
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().message, "http: POST " + impostor.BaseUrl() +
                                      "/1/messages.json: certificate verification failed");
  EXPECT_TRUE(impostor.Requests().empty());
}

TEST_F(PushoverTest, ChecksKeysLocallyBeforeVerifying) {
  struct Case {
    std::string app, user, error;
  } cases[] = {
      {"", kUser, "missing argument: Pushover application key"},
      {"", "", "missing argument: Pushover application key"},
      {std::string(kApp).substr(1), kUser, "pushover: invalid API token"},
      {std::string(kApp) + "x", "", "pushover: invalid API token"},
      {WithByte(kApp, 3, '-'), kUser, "pushover: invalid API token"},
      {kApp, "", "pushover: empty recipient token"},
      {kApp, std::string(kUser).substr(0, 29), "pushover: invalid recipient token"},
      {kApp, std::string(kUser) + "Q", "pushover: invalid recipient token"},
      {kApp, WithByte(kUser, 29, '\xC3'), "pushover: invalid recipient token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error + " for " + c.app + "/" + c.user);
    EXPECT_EQ(Verify(c.app, c.user).error().message, c.error);
  }
  EXPECT_TRUE(pushover_.Requests().empty());
}

TEST_F(PushoverTest, ChecksKeysAndMessageLocallyBeforeSending) {
  const std::string ok = "hello";
  struct Case {
    std::string app, user, message, title, error;
  } cases[] = {
      {"", kUser, ok, "t", "missing argument: Pushover application key"},
      {"", "", "", "t", "missing argument: Pushover application key"},
      {kApp, "", ok, "t", "missing argument: Pushover recipient"},
      {"short", "", ok, "t", "missing argument: Pushover recipient"},
      {"short", kUser, "", "t", "pushover: invalid API token"},
      {kApp, std::string(kUser).substr(0, 29), "", "t", "pushover: invalid recipient token"},
      {kApp, kUser, "", "t", "pushover: message empty"},
      {kApp, kUser, std::string(1025, 'm'), std::string(300, 't'), "pushover: message too long"},
      {kApp, kUser, ok, std::string(251, 't'), "pushover: message title too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Send(c.app, c.user, c.message, c.title).error().message, c.error);
  }
  EXPECT_TRUE(pushover_.Requests().empty());

  // The limits themselves are allowed.
  EXPECT_TRUE(Send(kApp, kUser, std::string(1024, 'm'), std::string(250, 't')).has_value());
  EXPECT_EQ(pushover_.Messages().size(), 1u);
}

TEST(PushoverPromptForKeys, AsksForTheUserKeyOnlyAfterAnApplicationKey) {
  struct Case {
    const char* name;
    std::map<std::string, net::Result<std::string>> answers;
    std::vector<std::string> asked;
    std::string app, user, error;
  } cases[] = {
      {"both keys",
       {{"Pushover Application Key", kApp}, {"Pushover User Key", kUser}},
       {"Pushover Application Key", "Pushover User Key"},
       kApp,
       kUser,
       ""},
      {"enter at the first prompt",
       {{"Pushover Application Key", ""}},
       {"Pushover Application Key"},
       "",
       "",
       ""},
      {"first prompt fails",
       {{"Pushover Application Key", net::Fail("passphrase: end of input")}},
       {"Pushover Application Key"},
       "",
       "",
       "passphrase: end of input"},
      {"second prompt fails",
       {{"Pushover Application Key", kApp},
        {"Pushover User Key", net::Fail("passphrase: end of input")}},
       {"Pushover Application Key", "Pushover User Key"},
       "",
       "",
       "passphrase: end of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    passphrase::Prompt prompt = [&](std::string_view name) {
      asked.emplace_back(name);
      return c.answers.at(std::string(name));
    };
    auto keys = notify::PushoverPromptForKeys(prompt);
    EXPECT_EQ(asked, c.asked);
    if (c.error.empty()) {
      ASSERT_TRUE(keys.has_value());
      EXPECT_EQ(keys->appKey, c.app);
      EXPECT_EQ(keys->userKey, c.user);
    } else {
      EXPECT_EQ(keys.error().message, c.error);
    }
  }
}

TEST(PushoverPromptForKeys, NoKeysMeanASendFailsLocally) {
  passphrase::Prompt enterOnly = [](std::string_view) { return net::Result<std::string>(""); };
  auto keys = notify::PushoverPromptForKeys(enterOnly);
  ASSERT_TRUE(keys.has_value());
  net::HttpClient http;
  notify::Pushover api{&http, "https://127.0.0.1:1/1"};
  EXPECT_EQ(notify::PushoverSendMessage(api, keys->appKey, keys->userKey, "m", "t").error().message,
            "missing argument: Pushover application key");
}

}  // namespace
