// The GDAX feed of the stand-in against the bot's own WebSocket client and feed decoder over a
// real socket: the signed subscription is accepted, the user's order shows as received and open,
// a fill through the venue arrives as match and done, heartbeats come once switched on, and a
// subscription signed with the wrong secret is refused and closed. Under either generation the
// fault flag drops connections and loses messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/feed_message.h"
#include "gdax/feed_request.h"
#include "net/api_generation.h"
#include "net/websocket.h"
#include "sim/gdax/feed.h"
#include "sim/gdax_sim_rig.h"

namespace {

using ::testing::HasSubstr;

class GdaxFeedTest : public ::testing::Test {
 protected:
  GdaxFeedTest() : socket({.readTimeout = std::chrono::seconds(10)}) {}

  // Opens the feed and sends the bot's subscription, signed with `secret`.
  void Subscribe(const std::string& secret) {
    ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
    const auto& demo = rig.Demo();
    auto subscribe = gdax::NewGdaxSubscribePrivate(secret, demo.key, demo.passphrase,
                                                   std::chrono::system_clock::now());
    ASSERT_TRUE(subscribe.has_value());
    ASSERT_TRUE(socket.Send(gdax::EncodeSubscribePrivate(*subscribe)).has_value());
  }

  // The next message that is not a heartbeat, decoded as the sell loop decodes it.
  gdax::GdaxMessage Next(std::string* raw = nullptr) {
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
      if (message->Type == "heartbeat") {
        ++heartbeats;
        continue;
      }
      if (raw != nullptr) *raw = *text;
      return *message;
    }
  }

  simtest::GdaxSimRig rig;
  net::WebSocket socket;
  gdax::GdaxMessageDecoder decoder;
  int heartbeats = 0;
};

TEST_F(GdaxFeedTest, SendsTheUsersOrdersAndFillsAsTheSellLoopReadsThem) {
  Subscribe(rig.Demo().secret);
  std::string raw;
  EXPECT_EQ(Next(&raw).Type, "subscriptions");
  EXPECT_THAT(raw, HasSubstr(R"("product_ids":[)"));
  ASSERT_TRUE(socket.Send(gdax::EncodeToggle({"heartbeat", true})).has_value());

  const auto& demo = rig.Demo();
  gdax::GdaxClient client(rig.RestUrl(), demo.secret, demo.key, demo.passphrase);
  const double price =
      std::floor(rig.On([&] { return rig.Venue().TickerOf("BTC-EUR").last; }) * 0.9);
  gdax::GdaxOrder order;
  order.Side = "buy";
  order.ProductId = "BTC-EUR";
  order.Size = 0.2;
  order.Price = price;
  auto placed = client.PostOrder(order);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;

  const auto received = Next();
  EXPECT_EQ(received.Type, "received");
  EXPECT_EQ(received.UserId, demo.userId);
  EXPECT_EQ(received.OrderId, placed->Id);
  EXPECT_EQ(received.Size, 0.2);
  const auto open = Next();
  EXPECT_EQ(open.Type, "open");
  EXPECT_EQ(open.OrderId, placed->Id);
  EXPECT_EQ(open.RemainingSize, 0.2);

  rig.On([&] {
    const auto now = std::chrono::system_clock::now();
    rig.Venue().SetPrice("BTC-EUR", price - 5, now);
    for (int i = 1; i <= 3; ++i) rig.Venue().Step(now + std::chrono::seconds(i));
  });
  double matched = 0;
  gdax::GdaxMessage message = Next();
  while (message.Type == "match") {
    EXPECT_EQ(message.MakerOrderId, placed->Id);
    EXPECT_EQ(message.UserId, demo.userId);
    EXPECT_EQ(message.Price, price);
    matched += message.Size;
    message = Next();
  }
  EXPECT_NEAR(matched, 0.2, 1e-9);
  // What the sell loop answers with a sell order: a done buy, filled, at the limit price.
  EXPECT_EQ(message.Type, "done");
  EXPECT_EQ(message.Reason, "filled");
  EXPECT_EQ(message.Side, "buy");
  EXPECT_EQ(message.OrderId, placed->Id);
  EXPECT_EQ(message.ProductId, "BTC-EUR");
  EXPECT_EQ(message.Price, price);
  EXPECT_EQ(message.UserId, demo.userId);
  EXPECT_EQ(message.Title(), "GDAX - Done Buy (Reason: Filled)");

  // Heartbeats, one per product every second.
  rig.On([&] { rig.Api().Feed().Tick(); });
  auto text = socket.Read();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(decoder.Decode(*text)->Type, "heartbeat");
}

// A buy that fills in part and is then cancelled ends "done", reason "canceled", with what it
// left; its order shows what it filled. (The venue fills a crossed order in two parts, one a step.)
TEST_F(GdaxFeedTest, ABuyCancelledAfterAPartialFillEndsCanceledWithWhatItFilled) {
  Subscribe(rig.Demo().secret);
  EXPECT_EQ(Next().Type, "subscriptions");
  const auto& demo = rig.Demo();
  gdax::GdaxClient client(rig.RestUrl(), demo.secret, demo.key, demo.passphrase);
  const double price =
      std::floor(rig.On([&] { return rig.Venue().TickerOf("BTC-EUR").last; }) * 0.9);
  gdax::GdaxOrder order;
  order.Side = "buy";
  order.ProductId = "BTC-EUR";
  order.Size = 0.2;
  order.Price = price;
  auto placed = client.PostOrder(order);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(Next().Type, "received");
  EXPECT_EQ(Next().Type, "open");
  // The price crosses it: its first part fills; then the user cancels it.
  rig.On([&] { rig.Venue().SetPrice("BTC-EUR", price - 5, std::chrono::system_clock::now()); });
  ASSERT_TRUE(client.DeleteOrder(placed->Id).has_value());
  double matched = 0;
  gdax::GdaxMessage message = Next();
  while (message.Type == "match") {
    matched += message.Size;
    message = Next();
  }
  EXPECT_GT(matched, 0);
  EXPECT_LT(matched, 0.2);
  EXPECT_EQ(message.Type, "done");
  EXPECT_EQ(message.Reason, "canceled");
  EXPECT_EQ(message.OrderId, placed->Id);
  EXPECT_NEAR(message.RemainingSize, 0.2 - matched, 1e-9);
  auto done = client.FetchOrder(placed->Id);
  ASSERT_TRUE(done.has_value()) << done.error().message;
  EXPECT_EQ(done->Status, "done");
  EXPECT_EQ(done->DoneReason, "canceled");
  EXPECT_NEAR(done->FilledSize, matched, 1e-9);
  EXPECT_NEAR(done->ExecutedValue, matched * price, 1e-6);
}

TEST_F(GdaxFeedTest, RefusesASubscriptionSignedWithTheWrongSecret) {
  Subscribe("c2VjcmV0");
  std::string raw;
  const auto error = Next(&raw);
  EXPECT_EQ(error.Type, "error");
  EXPECT_TRUE(error.UserId.empty());
  EXPECT_THAT(raw, HasSubstr("invalid signature"));
  auto end = socket.Read();
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error().closeCode, net::kCloseNormal);
  EXPECT_THAT(rig.Events(), HasSubstr(R"("path":"/users/self","connection")"));
}

// The subscribe each generation's feed takes for BTC-EUR's messages: 2018's plain one, today's
// signed to the user channel.
std::string SubscribeText(simtest::GdaxSimRig& rig, net::ApiGeneration generation) {
  if (generation == net::ApiGeneration::v2018) {
    return R"({"type":"subscribe","product_ids":["BTC-EUR"]})";
  }
  const auto& demo = rig.Demo();
  auto subscribe = gdax::NewGdaxSubscribeChannels(demo.secret, demo.key, demo.passphrase,
                                                  std::chrono::system_clock::now(), {"BTC-EUR"});
  return subscribe ? gdax::EncodeSubscribePrivate(*subscribe) : "";
}

constexpr net::ApiGeneration kGenerations[] = {net::ApiGeneration::v2018,
                                               net::ApiGeneration::current};

TEST(GdaxFeedFaults, DropsConnectionsNowAndThenWithTheFaultFlag) {
  for (const auto generation : kGenerations) {
    SCOPED_TRACE(net::ApiGenerationName(generation));
    simtest::GdaxSimRig rig(1.0, generation);
    net::WebSocket socket({.readTimeout = std::chrono::seconds(10)});
    ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
    ASSERT_TRUE(socket.Send(SubscribeText(rig, generation)).has_value());
    ASSERT_TRUE(socket.Read().has_value());  // the subscriptions: the feed knows the connection
    // A few hundred seconds of the feed's clock at a fault share of 1.
    rig.On([&] {
      for (int i = 0; i < 600; ++i) rig.Api().Feed().Tick();
    });
    // Today's heartbeats come until the drop.
    auto read = socket.Read();
    while (read.has_value()) read = socket.Read();
    EXPECT_EQ(read.error().closeCode, net::kCloseAbnormal);
    EXPECT_THAT(rig.Events(), HasSubstr(R"("what":"dropped")"));
  }
}

TEST(GdaxFeedFaults, LosesAMessageNowAndThenLeavingAGapInItsSequence) {
  for (const auto generation : kGenerations) {
    SCOPED_TRACE(net::ApiGenerationName(generation));
    simtest::GdaxSimRig rig(1.0, generation);
    net::WebSocket socket({.readTimeout = std::chrono::seconds(10)});
    ASSERT_TRUE(socket.Open(rig.FeedUrl()).has_value());
    ASSERT_TRUE(socket.Send(SubscribeText(rig, generation)).has_value());
    ASSERT_TRUE(socket.Read().has_value());  // the subscriptions
    constexpr int kEvents = 200;
    rig.On([&] {
      sim::Event event;
      event.order.market = "BTC-EUR";
      event.order.price = 6000;
      event.order.amount = 0.1;
      for (int i = 0; i < kEvents; ++i) {
        event.order.id = static_cast<std::uint64_t>(i + 1);
        rig.Api().Feed().Publish(event);
      }
    });
    // The last message is numbered as if none were lost, so the numbers read show the gaps.
    gdax::GdaxMessageDecoder decoder;
    std::vector<std::int64_t> sequences;
    rig.On([&] {
      sim::Event last;
      last.order.market = "BTC-EUR";
      last.order.id = 1000;
      last.kind = sim::Event::Kind::done;
      for (int i = 0; i < 20; ++i) rig.Api().Feed().Publish(last);
    });
    for (;;) {
      auto text = socket.Read();
      ASSERT_TRUE(text.has_value()) << text.error().error.message;
      auto message = decoder.Decode(*text);
      ASSERT_TRUE(message.has_value());
      if (message->Type == "heartbeat") continue;
      sequences.push_back(message->Sequence);
      if (message->Type == "done") break;
    }
    EXPECT_LT(sequences.size(), static_cast<std::size_t>(kEvents + 20));
    EXPECT_THAT(rig.Events(), HasSubstr(R"("what":"message lost")"));
    // Today the account's messages carry the market's number, which tells nothing of a loss.
    if (generation != net::ApiGeneration::v2018) continue;
    int gaps = 0;
    for (std::size_t i = 1; i < sequences.size(); ++i) {
      EXPECT_GT(sequences[i], sequences[i - 1]);
      gaps += sequences[i] > sequences[i - 1] + 1 ? 1 : 0;
    }
    EXPECT_GT(gaps, 0);
  }
}

}  // namespace
