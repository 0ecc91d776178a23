// The GDAX sell loop speaking today's Coinbase Exchange: its subscription (channels "user" and
// "heartbeat", signed over /users/self/verify) checked by a feed server that sends away a client
// whose subscribe is late, names no channel or is signed wrongly, and the fake REST API in today's
// mode, which refuses 2018's order bodies. The clock is the tests' clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gdax/client_oid.h"
#include "gdax/endpoint.h"
#include "model/gdax/sell_run.h"
#include "model/sell/sell_rig.h"
#include "net/json_writer.h"
#include "support/fake_gdax_rest.h"
#include "support/websocket_server.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kSecret = "c2VjcmV0";
constexpr const char* kUser = "5cf6e115aaf44503db300f1e";

// A done message of the user channel in today's documented shape: no sequence number of its own.
std::string Done(const std::string& order, const std::string& price = "5999.99") {
  return R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-EUR",)"
         R"("price":")" +
         price + R"(","order_id":")" + order +
         R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":")" + kUser +
         R"(","profile_id":"8058d771-2d88-4f0f-ab6e-299c153d4308"})";
}

// A heartbeat of the heartbeat channel, numbered `sequence` in its product.
std::string Heartbeat(int sequence) {
  return R"({"type":"heartbeat","sequence":)" + std::to_string(sequence) +
         R"(,"last_trade_id":20,"product_id":"BTC-EUR","time":"2014-11-07T08:19:28.464459Z"})";
}

// One connection: today's check of the subscribe, then `messages`, then a normal close.
std::string Scenario(const std::vector<std::vector<std::string>>& connections,
                     const std::string& secret = kSecret) {
  std::string json = "[";
  for (const auto& messages : connections) {
    if (json.size() > 1) json += ",";
    json += R"({"subscribe":{"secret":")" + secret +
            R"(","key":"KEY","passphrase":"PASS","within":5},"expect":0,"send":[)";
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (i > 0) json += ',';
      json += net::json::Quote(messages[i]);
    }
    json += R"(],"then":"close","code":1000})";
  }
  return json + "]";
}

class GdaxSellCurrentTest : public ::testing::Test {
 protected:
  GdaxSellCurrentTest() {
    rig.answers["API secret"] = kSecret;
    rig.answers["API key"] = "KEY";
    rig.answers["GDAX passphrase"] = "PASS";
    rig.answers["GDAX user ID"] = kUser;
    rig.services.api = net::ApiGeneration::current;
    gdax.SpeakToday();
    timing.quietLimit = std::chrono::seconds(10);
    timing.retryPeriod = std::chrono::milliseconds(0);
  }

  // Runs the loop against a feed of `scenario` until the stop in the pause after the last of
  // `connections` connections.
  net::Status Sell(const std::string& scenario, std::size_t connections) {
    stop = std::make_unique<net::StopToken>();
    rig.services.stop = stop.get();
    const std::size_t last = rig.clock.Sleeps().size() + connections;
    rig.clock.OnWake([this, last](std::size_t sleeps) {
      if (const auto step = rig.before.find(sleeps); step != rig.before.end()) step->second();
      if (sleeps >= last) stop->Request();
    });
    feed = std::make_unique<testsupport::WebSocketServer>(
        testsupport::WebSocketServerOptions{.scenario = scenario});
    EXPECT_TRUE(feed->Running()) << feed->Output();
    rig.services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
    model::ExchangeInfo info;
    info.Name = "GDAX";
    info.WebSocket = {.URI = feed->Url("/feed"), .Sandbox = "ws://127.0.0.1:9/feed"};
    model::Gdax adapter(info, rig.services);
    return rig.Logged(
        [&] { return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing); });
  }

  std::vector<std::string> SellBodies() const {
    std::vector<std::string> bodies;
    for (const auto& call : gdax.Calls()) {
      if (call.method == "POST") bodies.push_back(call.body);
    }
    return bodies;
  }

  // The client_oid of a placing body.
  static std::string ClientOid(const std::string& body) {
    const std::string head = R"("client_oid":")";
    const std::size_t at = body.find(head);
    if (at == std::string::npos) return "";
    return body.substr(at + head.size(), 36);
  }

  testsupport::SellRig rig;
  testsupport::FakeGdaxRest gdax{{kSecret, "KEY", "PASS"}};
  std::unique_ptr<testsupport::WebSocketServer> feed;
  std::unique_ptr<net::StopToken> stop;
  model::Markets hold;
  model::GdaxFeedTiming timing;
};

TEST_F(GdaxSellCurrentTest, AnswersAFillFromTheUserChannelWithOneSell) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  gdax.Fill(buy);
  auto status = Sell(Scenario({{Done(buy), Heartbeat(7)}}), 1);
  EXPECT_TRUE(status) << status.error().message;
  const auto received = feed->WaitForMessages(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_THAT(received[0].message,
              StartsWith(R"({"type":"subscribe","channels":[{"name":"user","product_ids":[)"));
  EXPECT_THAT(received[0].message, HasSubstr(R"({"name":"heartbeat","product_ids":[)"));
  // The server took the subscribe (it tells of a late, unnamed or wrongly signed one).
  EXPECT_THAT(feed->Output(), Not(HasSubstr("REFUSED")));
  EXPECT_THAT(feed->Output(), Not(HasSubstr("LATE")));
  // No heartbeat switch of 2018 follows the subscribe.
  EXPECT_THAT(feed->Output(), Not(HasSubstr(R"("on":true)")));
  const auto bodies = SellBodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], R"({"type":"limit","size":"0.5","side":"sell","product_id":"BTC-EUR",)"
                       R"("client_oid":")" +
                           ClientOid(bodies[0]) + R"(","price":"6299.99"})");
  EXPECT_TRUE(gdax::IsClientOid(ClientOid(bodies[0]))) << bodies[0];
  EXPECT_THAT(rig.log, Not(HasSubstr("GDAX feed error")));
  EXPECT_THAT(rig.log, Not(HasSubstr("lacks the")));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

TEST_F(GdaxSellCurrentTest, ABuyFilledWhileTheFeedWasDownIsSoldAfterTheReconnection) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  rig.before[1] = [&] { gdax.Fill(buy); };  // while the feed is down; its message is lost
  auto status = Sell(Scenario({{Heartbeat(3)}, {Heartbeat(9)}}), 2);
  EXPECT_TRUE(status) << status.error().message;
  const auto received = feed->WaitForMessages(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].connection, 2);
  EXPECT_NE(received[0].message, received[1].message);
  EXPECT_THAT(feed->Output(), Not(HasSubstr("REFUSED")));
  EXPECT_THAT(gdax.Requests(), Contains("GET /fills?product_id=BTC-EUR"));
  EXPECT_THAT(SellBodies(), ElementsAre(HasSubstr(R"("price":"6299.99")")));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// Today nothing tells of a message of the user's lost while the connection holds: once a follow
// period, on a connection that never drops, the followed products' fills are read again.
TEST_F(GdaxSellCurrentTest, TheFollowedProductsFillsAreReadOnceAPeriodWhileTheFeedHolds) {
  gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  timing.followPeriod = std::chrono::milliseconds(0);
  auto status = Sell(Scenario({{Heartbeat(3), Heartbeat(4), Heartbeat(5)}}), 1);
  EXPECT_TRUE(status) << status.error().message;
  const auto requests = gdax.Requests();
  EXPECT_GE(std::count(requests.begin(), requests.end(), "GET /fills?product_id=BTC-EUR"), 2);
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A sell whose reply is lost is looked up once by its client_oid, found, and not placed again.
TEST_F(GdaxSellCurrentTest, ASellWhoseReplyIsLostIsFoundByItsClientOid) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  gdax.Fill(buy);
  gdax.DropReplyOnce("POST /orders");
  auto status = Sell(Scenario({{Done(buy), Heartbeat(7)}}), 1);
  EXPECT_TRUE(status) << status.error().message;
  const auto bodies = SellBodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto requests = gdax.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(),
                       "GET /orders/client:" + ClientOid(bodies[0])),
            1);
  EXPECT_THAT(requests, Not(Contains("GET /orders?limit=100&status=all")));
  EXPECT_THAT(gdax.OpenOrders(), Contains(testing::Field(
                                     &testsupport::FakeGdaxRest::Order::side, std::string("sell"))));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// The user's own messages carry no numbers today, and a heartbeat's is the product's number in
// the whole market, which leaps with everyone's orders: however it moves, no fills are read.
TEST_F(GdaxSellCurrentTest, TodaysSequenceNumbersReadNoFills) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  const std::string other = gdax.AddOrder("BTC-EUR", "buy", "5000.00", "0.1");
  gdax.Fill(buy);
  const std::size_t before = gdax.Requests().size();
  auto status = Sell(Scenario({{Heartbeat(5), Done(other, "5000.00"), Heartbeat(40), Heartbeat(90)}}), 1);
  EXPECT_TRUE(status) << status.error().message;
  const auto requests = gdax.Requests();
  EXPECT_EQ(std::count(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                       "GET /fills?product_id=BTC-EUR"),
            0);
  EXPECT_EQ(rig.log.find("were lost"), std::string::npos) << rig.log;
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A feed that refuses the subscription (here signed with another secret than the server's) is
// told of with the exchange's own text.
TEST_F(GdaxSellCurrentTest, ARefusedSubscriptionIsToldOfWithTheExchangesText) {
  auto status = Sell(Scenario({{}}, "b3RoZXIgc2VjcmV0"), 1);
  EXPECT_TRUE(status) << status.error().message;
  ASSERT_EQ(feed->WaitForMessages(1).size(), 1u);
  EXPECT_THAT(feed->Output(), HasSubstr("REFUSED 1 invalid signature"));
  EXPECT_THAT(rig.log, HasSubstr("GDAX feed error: Failed to subscribe (invalid signature)"));
}

// The feed sends away a subscribe of 2018 (no channel named, the old signed path); the loop of
// today's protocol is not sent away. Each case's refusal is the server's own reason.
TEST_F(GdaxSellCurrentTest, TodaysFeedSendsAwayA2018Subscription) {
  struct Case {
    const char* name;
    net::ApiGeneration api;
    const char* refusal;  // empty: taken
  };
  const Case cases[] = {
      {"2018", net::ApiGeneration::v2018, "REFUSED 1 no channel named"},
      {"today", net::ApiGeneration::current, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.services.api = c.api;
    rig.log.clear();
    auto status = Sell(Scenario({{}}), 1);
    EXPECT_TRUE(status) << status.error().message;
    ASSERT_GE(feed->WaitForMessages(1).size(), 1u);
    if (*c.refusal != '\0') {
      EXPECT_THAT(feed->Output(), HasSubstr(c.refusal));
      EXPECT_THAT(rig.log, HasSubstr("GDAX feed error: Failed to subscribe (no channel named)"));
    } else {
      EXPECT_THAT(feed->Output(), Not(HasSubstr("REFUSED")));
      EXPECT_THAT(rig.log, Not(HasSubstr("GDAX feed error")));
    }
  }
}

}  // namespace
