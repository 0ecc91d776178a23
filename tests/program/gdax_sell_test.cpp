// `sell --exchange=GDAX` as a user runs it: the real program under a pseudo-terminal, its
// addresses pointed at a local feed and the fake GDAX REST API through the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "net/json_writer.h"
#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_gdax_rest.h"
#include "support/websocket_server.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kSecret = "c2VjcmV0";
constexpr const char* kKey = "k3yQ7wXe2e9Lp";
constexpr const char* kPassphrase = "p4ssZr4Vb8Nn2Tq";
constexpr const char* kUser = "5844eceecf7e803e259d0365";

TEST(GdaxSellProgram, ListensToTheFeedAndAnswersAFilledBuyWithOneSell) {
  testsupport::FakeGdaxRest gdax({kSecret, kKey, kPassphrase});
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
  gdax.Fill(buy);
  const std::string done =
      R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-EUR",)"
      R"("sequence":10,"price":"6000.00","order_id":")" +
      buy + R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":")" + kUser +
      R"("})";
  testsupport::WebSocketServer feed({.scenario = R"([{"expect":2,"send":[)" +
                                                 net::json::Quote(done) +
                                                 R"(],"then":"close","code":1000}])"});
  ASSERT_TRUE(feed.Running()) << feed.Output();

  testsupport::ChildOptions options;
  options.args = {"sell", "--exchange=GDAX"};
  options.env = {{"DIPHARVESTER_GDAX_REST", gdax.BaseUrl()},
                 {"DIPHARVESTER_GDAX_WEBSOCKET", feed.Url("/feed")}};
  options.terminal = true;
  // Secret, key, passphrase, user ID; no Pushover application key.
  options.typed = {kSecret, kKey, kPassphrase, kUser, ""};
  testsupport::Child child(testsupport::BotProgram(), options);
  for (std::size_t i = 0; i < options.typed.size(); ++i) {
    ASSERT_TRUE(child.WaitFor(testsupport::Stream::Terminal, "Please enter your ",
                              static_cast<int>(i) + 1));
    ASSERT_TRUE(child.WaitForEchoOff());
    child.Type(options.typed[i] + "\n");
  }
  // The feed's normal close is a loss like any other: reported, and the loop goes on until the
  // user stops it.
  ASSERT_TRUE(child.WaitFor(testsupport::Stream::Err, "closed by the peer with status 1000"));
  child.Signal(SIGINT);
  const testsupport::ChildResult result = child.Wait();

  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_THAT(result.out, StartsWith("Listening to " + feed.Url("/feed") + "...\n" + done + "\n"));
  const auto requests = gdax.Requests();
  ASSERT_GE(requests.size(), 4u);
  // The open orders tell which products to follow.
  EXPECT_THAT(std::vector(requests.begin(), requests.begin() + 4),
              ElementsAre("GET /products", "GET /orders?status=open", "GET /orders/" + buy,
                          "POST /orders"));
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "POST /orders"), 1);
  EXPECT_THAT(gdax.Problems(), IsEmpty());
  for (const char* secret : {kSecret, kKey, kPassphrase}) {
    EXPECT_THAT(result.out + result.err + result.terminal, Not(HasSubstr(secret)));
  }
}

}  // namespace
