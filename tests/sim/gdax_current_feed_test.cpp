// The GDAX stand-in's feed speaking today's Coinbase Exchange, against the bot's own WebSocket
// client, subscription and feed decoder over a real socket: the user and heartbeat channels are
// granted and answered with "subscriptions", the account's order messages carry today's members
// and the market's sequence number, a connection on the heartbeat channel alone gets no order
// messages, and connections that subscribe late, name no channel or ask for the user channel
// unsigned are sent away, where 2018's feed kept them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/feed_message.h"
#include "gdax/feed_request.h"
#include "gdax/make_api.h"
#include "net/websocket.h"
#include "sim/gdax/feed.h"
#include "sim/gdax/feed_messages.h"
#include "sim/gdax_sim_rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr auto kToday = net::ApiGeneration::current;

class GdaxCurrentFeedTest : public ::testing::Test {
 protected:
  GdaxCurrentFeedTest() : socket({.readTimeout = std::chrono::seconds(10)}) {}

  // Opens the feed and sends the bot's subscription of today to the user and heartbeat channels.
  void Subscribe() {
    ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
    const auto& demo = rig.Demo();
    auto subscribe = gdax::NewGdaxSubscribeChannels(demo.secret, demo.key, demo.passphrase,
                                                    std::chrono::system_clock::now(), {"BTC-EUR"});
    ASSERT_TRUE(subscribe.has_value());
    ASSERT_TRUE(socket.Send(gdax::EncodeSubscribePrivate(*subscribe)).has_value());
  }

  // The next message, decoded as the sell loop decodes it; heartbeats are counted and passed
  // over unless `heartbeats` is set.
  gdax::GdaxMessage Next(std::string* raw = nullptr, bool heartbeats = false) {
    for (;;) {
      auto text = socket.Read();
      if (!text) {
        ADD_FAILURE() << text.error().error.message;
        return {};
      }
      auto message = decoder.Decode(*text);
      if (!message) {
        ADD_FAILURE() << message.error().message;
        return {};
      }
      if (message->Type == "heartbeat" && !heartbeats) continue;
      if (raw != nullptr) *raw = *text;
      return *message;
    }
  }

  std::shared_ptr<gdax::GdaxClient> Client() {
    const auto& demo = rig.Demo();
    return gdax::MakeClient(kToday, rig.RestUrl(), demo.secret, demo.key, demo.passphrase, {},
                            net::SystemClock());
  }

  gdax::GdaxOrder Buy(double size) {
    gdax::GdaxOrder order;
    order.Side = "buy";
    order.ProductId = "BTC-EUR";
    order.Size = size;
    order.Price = std::floor(rig.On([&] { return rig.Venue().TickerOf("BTC-EUR").last; }) * 0.9);
    return order;
  }

  simtest::GdaxSimRig rig{0, kToday};
  net::WebSocket socket;
  gdax::GdaxMessageDecoder decoder;
};

TEST_F(GdaxCurrentFeedTest, SendsTheAccountsMessagesOnTheUserChannelInTodaysShape) {
  Subscribe();
  const auto subscriptions = Next();
  EXPECT_EQ(subscriptions.Type, "subscriptions");
  EXPECT_THAT(subscriptions.Channels, ElementsAre("heartbeat", "user"));

  auto client = Client();
  const gdax::GdaxOrder order = Buy(0.2);
  auto placed = client->PostOrder(order);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  std::string raw;
  const auto received = Next(&raw);
  EXPECT_EQ(received.Type, "received");
  EXPECT_EQ(received.OrderId, placed->Id);
  EXPECT_EQ(received.UserId, rig.Demo().userId);
  EXPECT_THAT(raw, HasSubstr(R"("client_oid":")" + placed->ClientOid + "\""));
  EXPECT_THAT(raw, HasSubstr(R"("profile_id":")" + rig.Demo().profileId + "\""));
  const auto open = Next();
  EXPECT_EQ(open.Type, "open");
  // The account's messages take no number of their own: both carry the market's.
  EXPECT_EQ(open.Sequence, received.Sequence);

  // It fills in part and is then cancelled: match, then done with today's cancel reason.
  rig.On(
      [&] { rig.Venue().SetPrice("BTC-EUR", order.Price - 5, std::chrono::system_clock::now()); });
  ASSERT_TRUE(client->DeleteOrder(placed->Id).has_value());
  const auto match = Next(&raw);
  EXPECT_EQ(match.Type, "match");
  EXPECT_EQ(match.MakerOrderId, placed->Id);
  EXPECT_THAT(raw, HasSubstr(R"("maker_fee_rate":")"));
  const auto done = Next(&raw);
  EXPECT_EQ(done.Type, "done");
  EXPECT_EQ(done.Reason, "canceled");
  EXPECT_EQ(done.Side, "buy");
  EXPECT_EQ(done.UserId, rig.Demo().userId);
  EXPECT_THAT(raw, HasSubstr(std::string(R"("cancel_reason":")") + sim::kGdaxUserCancelReason));

  // The other traders' messages move the market's number on, which the heartbeats show.
  rig.On([&] { rig.Api().Feed().Tick(); });
  const auto heartbeat = Next(nullptr, true);
  ASSERT_EQ(heartbeat.Type, "heartbeat");
  EXPECT_EQ(heartbeat.ProductId, "BTC-EUR");
  EXPECT_GT(heartbeat.Sequence, open.Sequence);
}

TEST_F(GdaxCurrentFeedTest, SendsNoOrderMessagesOnTheHeartbeatChannelAlone) {
  ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
  ASSERT_TRUE(
      socket
          .Send(
              R"({"type":"subscribe","channels":[{"name":"heartbeat","product_ids":["BTC-EUR"]}]})")
          .has_value());
  EXPECT_THAT(Next().Channels, ElementsAre("heartbeat"));
  ASSERT_TRUE(Client()->PostOrder(Buy(0.2)).has_value());
  rig.On([&] { rig.Api().Feed().Tick(); });
  // The heartbeat comes first: the order's messages were not sent here.
  EXPECT_EQ(Next(nullptr, true).Type, "heartbeat");
}

// How a connection that breaks today's rules is sent away, and what 2018's feed did with it.
struct BrokenRule {
  const char* name;
  const char* subscribe;     // sent first; none when empty
  bool late;                 // kGdaxSubscribeWithin passes before anything is sent
  const char* todaysReason;  // of the error message; none when empty
  std::uint16_t todaysClose;
  const char* event;  // the feed's event line today
};

TEST(GdaxCurrentFeedRules, SendsAwayWhatTodaysExchangeSendsAway) {
  const std::vector<BrokenRule> cases{
      {"no subscribe within 5 s", "", true, "", net::kCloseAbnormal, R"("what":"late")"},
      {"a subscribe naming no channel", R"({"type":"subscribe","product_ids":["BTC-EUR"]})", false,
       "You must specify at least one channel", 1000, R"("what":"no channel")"},
      {"a subscribe naming an empty list of channels",
       R"({"type":"subscribe","product_ids":["BTC-EUR"],"channels":[]})", false,
       "You must specify at least one channel", 1000, R"("what":"no channel")"},
  };
  for (const BrokenRule& c : cases) {
    for (const auto generation : {kToday, net::ApiGeneration::v2018}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(net::ApiGenerationName(generation)));
      simtest::GdaxSimRig rig(0, generation);
      net::WebSocket socket({.readTimeout = std::chrono::seconds(10)});
      ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
      ASSERT_TRUE(rig.WaitForEvent(R"("what":"connected")"));
      if (c.late) {
        rig.On([&] {
          rig.Api().Feed().Tick(std::chrono::system_clock::now() + sim::kGdaxSubscribeWithin +
                                std::chrono::seconds(1));
        });
      }
      if (*c.subscribe != '\0') {
        ASSERT_TRUE(socket.Send(c.subscribe).has_value());
      }
      if (generation != kToday) {
        // 2018's feed keeps the connection and takes a subscribe without channels for "full".
        if (*c.subscribe == '\0') {
          ASSERT_TRUE(socket.Send(R"({"type":"subscribe","product_ids":["BTC-EUR"]})").has_value());
        }
        auto answer = socket.Read();
        ASSERT_TRUE(answer.has_value());
        EXPECT_THAT(*answer, HasSubstr(R"({"type":"subscriptions","channels":[{"name":"full")"));
        continue;
      }
      auto first = socket.Read();
      if (*c.todaysReason != '\0') {
        ASSERT_TRUE(first.has_value());
        EXPECT_THAT(*first, HasSubstr(R"("type":"error")"));
        EXPECT_THAT(*first, HasSubstr(c.todaysReason));
        first = socket.Read();
      }
      ASSERT_FALSE(first.has_value());
      EXPECT_EQ(first.error().closeCode, c.todaysClose);
      EXPECT_THAT(rig.Events(), HasSubstr(c.event));
    }
  }
}

TEST(GdaxCurrentFeedRules, RefusesTheUserChannelUnsignedAndKeepsTheConnection) {
  simtest::GdaxSimRig rig(0, kToday);
  net::WebSocket socket({.readTimeout = std::chrono::seconds(10)});
  ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
  for (const char* channel : {"user", "full"}) {
    SCOPED_TRACE(channel);
    ASSERT_TRUE(socket
                    .Send(std::string(R"({"type":"subscribe","channels":[{"name":")") + channel +
                          R"(","product_ids":["BTC-EUR"]}]})")
                    .has_value());
    auto answer = socket.Read();
    ASSERT_TRUE(answer.has_value());
    EXPECT_THAT(*answer, HasSubstr(std::string(channel) + " channel requires authentication"));
  }
  // Still open: a good subscribe within the time is taken.
  ASSERT_TRUE(
      socket
          .Send(
              R"({"type":"subscribe","channels":[{"name":"heartbeat","product_ids":["BTC-EUR"]}]})")
          .has_value());
  auto answer = socket.Read();
  ASSERT_TRUE(answer.has_value());
  EXPECT_THAT(*answer, HasSubstr(R"("type":"subscriptions")"));
  EXPECT_THAT(rig.Events(), Not(HasSubstr(R"("what":"late")")));
}

}  // namespace
