#include "net/rate_limit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "net/pipeline.h"
#include "support/fake_http_server.h"
#include "support/test_clock.h"

namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::FakeHttpServer;
using testsupport::FakeRequest;
using testsupport::FakeResponse;
using testsupport::TestClock;

net::Result<std::string> Decode(const net::HttpResponse& response) {
  if (response.body.starts_with("error")) return net::Refused(response.body);
  return response.body;
}

net::SignedRequest Get(const std::string& base) {
  return {{"GET", base + "/ticker?key=KEY123"}, {"KEY123"}};
}

// The server answers with the replies given, in order, then with "ok" for ever.
class Replies {
 public:
  explicit Replies(std::vector<FakeResponse> replies)
      : replies_(std::move(replies)), server_([this](const FakeRequest&) {
          if (next_ < replies_.size()) return replies_[next_++];
          return FakeResponse{200, {}, "ok"};
        }) {}
  std::string Base() const { return server_.BaseUrl(); }
  std::size_t Received() const { return server_.Requests().size(); }

 private:
  std::vector<FakeResponse> replies_;
  std::size_t next_ = 0;
  FakeHttpServer server_;
};

FakeResponse TooMany(testsupport::FakeHeaders headers = {}) {
  return FakeResponse{429, std::move(headers), "Too Many Requests"};
}

// The pauses the clock was asked to sleep, each from the time the sleep began.
std::vector<seconds> Pauses(const TestClock& clock, net::Clock::TimePoint start) {
  std::vector<seconds> pauses;
  for (const auto when : clock.Sleeps()) {
    pauses.push_back(std::chrono::duration_cast<seconds>(when - start));
    start = when;
  }
  return pauses;
}

std::string HttpDate(net::Clock::TimePoint when) {
  const std::time_t time = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts));
}

TEST(RateLimit, ReadsRetryAfterInSecondsOrAsADate) {
  const net::Clock::TimePoint now = std::chrono::system_clock::from_time_t(1445412480);  // 07:28:00
  const struct {
    const char* value;
    std::optional<seconds> pause;
  } cases[] = {
      {"120", seconds(120)},
      {" 5 ", seconds(5)},
      {"0", seconds(0)},
      {"Wed, 21 Oct 2015 07:28:30 GMT", seconds(30)},
      {"Wednesday, 21-Oct-15 07:29:00 GMT", seconds(60)},
      {"Wed Oct 21 07:28:10 2015", seconds(10)},
      {"Wed, 21 Oct 2015 07:00:00 GMT", seconds(0)},  // already past
      {"99999999999999999999999", seconds::max()},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(net::RetryAfter(c.value, now), c.pause);
  }
}

// The reply's Retry-After, in either form, sets when the next request goes out; the request
// answered so is a refusal and not sent again.
TEST(RateLimit, WaitsAsRetryAfterAsks) {
  TestClock clock;
  const auto start = clock.Now();
  for (const std::string& header : {std::string("7"), HttpDate(start + seconds(7))}) {
    SCOPED_TRACE(header);
    TestClock local(start);
    Replies server({TooMany({{"Retry-After", header}})});
    net::Pipeline pipeline({}, local);
    testing::internal::CaptureStderr();
    auto first = pipeline.Call(Get(server.Base()), Decode);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().refused);
    EXPECT_THAT(first.error().message, HasSubstr("too many requests"));
    EXPECT_EQ(server.Received(), 1u);
    EXPECT_TRUE(local.Sleeps().empty());

    EXPECT_EQ(pipeline.Call(Get(server.Base()), Decode), "ok");
    EXPECT_THAT(Pauses(local, start), ElementsAre(seconds(7)));
    EXPECT_EQ(server.Received(), 2u);
  }
}

// Without Retry-After the pause doubles with every such reply in a row, up to a minute, and
// starts again from one second after an ordinary reply. The log says it once per run.
TEST(RateLimit, BacksOffDoublingAndLogsOnce) {
  TestClock clock;
  const auto start = clock.Now();
  std::vector<FakeResponse> replies(8, TooMany());
  replies.push_back(FakeResponse{200, {}, "ok"});
  replies.push_back(TooMany());
  Replies server(replies);
  net::Pipeline pipeline({}, clock);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 11; ++i) (void)pipeline.Call(Get(server.Base()), Decode);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(Pauses(clock, start),
              ElementsAre(seconds(1), seconds(2), seconds(4), seconds(8), seconds(16), seconds(32),
                          seconds(60), seconds(60), seconds(1)));
  EXPECT_EQ(server.Received(), 11u);
  // Two runs of such replies, two lines; no key from the query in them.
  std::size_t lines = 0;
  for (const char c : log) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 2u);
  EXPECT_THAT(log, HasSubstr("too many requests"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("KEY123")));
}

// An order request answered so was not carried out: the caller gets a refusal and the pipeline
// does not send it again, though the next request still waits.
TEST(RateLimit, AnOrderRequestIsRefusedAndNotResent) {
  TestClock clock;
  const auto start = clock.Now();
  Replies server({TooMany({{"Retry-After", "3"}})});
  net::Pipeline pipeline({}, clock);
  net::SignedRequest order{{"POST", server.Base() + "/order", {}, "amount=1"}, {}};
  order.http.once = true;
  testing::internal::CaptureStderr();
  auto placed = pipeline.Call(order, Decode);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(placed.has_value());
  EXPECT_TRUE(placed.error().refused);
  EXPECT_EQ(server.Received(), 1u);
  EXPECT_EQ(pipeline.Call(Get(server.Base()), Decode), "ok");
  EXPECT_THAT(Pauses(clock, start), ElementsAre(seconds(3)));
}

// An exchange that says it in its own words, whatever the status, is heard the same way; its
// error text stays, as a refusal.
TEST(RateLimit, HearsTheExchangesOwnRateLimitError) {
  TestClock clock;
  const auto start = clock.Now();
  Replies server({FakeResponse{200, {}, "error: slow down"}, FakeResponse{400, {}, "error: no"}});
  net::Pipeline pipeline({}, clock,
                         [](const net::HttpResponse& r) { return r.body == "error: slow down"; });
  testing::internal::CaptureStderr();
  auto first = pipeline.Call(Get(server.Base()), Decode);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message, "error: slow down");
  EXPECT_TRUE(first.error().refused);
  // An ordinary error reply after the pause neither waits nor grows the next pause.
  EXPECT_FALSE(pipeline.Call(Get(server.Base()), Decode).has_value());
  EXPECT_EQ(pipeline.Call(Get(server.Base()), Decode), "ok");
  EXPECT_THAT(Pauses(clock, start), ElementsAre(seconds(1)));
}

}  // namespace
