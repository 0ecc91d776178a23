// The GDAX sell loop end to end: the program's own set-up and loop against a feed server that
// follows a scenario (Python's websockets) and the fake GDAX REST API, which checks every
// signature. The clock is the tests' clock, so pauses take no time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gdax/endpoint.h"
#include "gdax/order.h"
#include "gdax/request.h"
#include "model/gdax/sell_run.h"
#include "model/sell/sell_rig.h"
#include "net/json_writer.h"
#include "support/fake_gdax_rest.h"
#include "support/websocket_server.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr const char* kSecret = "c2VjcmV0";
constexpr const char* kUser = "5844eceecf7e803e259d0365";
constexpr const char* kEnded = "websocket: read: closed by the peer with status 1000 (scenario)";

// A done message of the user channel in GDAX's documented shape, numbered 90 in its product.
std::string Done(const std::string& user, const std::string& order, const std::string& side,
                 const std::string& reason, const std::string& price = "5999.99",
                 const std::string& product = "BTC-EUR", const std::string& remaining = "0") {
  return R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":")" + product +
         R"(","sequence":90,"price":")" + price + R"(","order_id":")" + order + R"(","reason":")" +
         reason + R"(","side":")" + side + R"(","remaining_size":")" + remaining +
         R"(","user_id":")" + user + R"(","profile_id":"765d1549-9660-4be2-97d4-fa2d65fa3352"})";
}

// A heartbeat of the documented shape, with the sequence number of its product's last message.
std::string Heartbeat(const std::string& product, int sequence) {
  return R"({"type":"heartbeat","sequence":)" + std::to_string(sequence) +
         R"(,"last_trade_id":20,"product_id":")" + product +
         R"(","time":"2014-11-07T08:19:28.464459Z"})";
}

// The heartbeat that follows the done messages below, which are all numbered 90: none is lost.
const std::string kHeartbeat = Heartbeat("BTC-EUR", 90);

// An error of the feed itself, which names no user.
const std::string kFeedError = R"({"type":"error","message":"Authentication Failed"})";

// One connection of a scenario: wait for the subscription and the heartbeat switch, send
// `messages`, then end as `then` says ("close" with `code`, "drop", "silent").
struct Connection {
  std::vector<std::string> messages;
  std::string then = "close";
  int code = 1000;
};

std::string Scenario(const std::vector<Connection>& connections) {
  std::string json = "[";
  for (const Connection& c : connections) {
    if (json.size() > 1) json += ",";
    json += R"({"expect":2,"send":[)";
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      if (i > 0) json += ',';
      json += net::json::Quote(c.messages[i]);
    }
    json += R"(],"then":")" + c.then + R"(","code":)" + std::to_string(c.code) + "}";
  }
  return json + "]";
}

class GdaxSellTest : public ::testing::Test {
 protected:
  GdaxSellTest() {
    rig.answers["API secret"] = kSecret;
    rig.answers["API key"] = "KEY";
    rig.answers["GDAX passphrase"] = "PASS";
    rig.answers["GDAX user ID"] = kUser;
    timing.quietLimit = std::chrono::seconds(10);
    timing.retryPeriod = std::chrono::milliseconds(0);
  }

  // Has the next run of the loop stop in the pause after the last of `connections`: every
  // connection ends at once by the test clock, and each ending is followed by a pause. Each run
  // gets a stop of its own; the steps of rig.before run as the rig runs them.
  void StopAfter(std::size_t connections) {
    stop = std::make_unique<net::StopToken>();
    rig.services.stop = stop.get();
    const std::size_t last = rig.clock.Sleeps().size() + connections;
    rig.clock.OnWake([this, last](std::size_t sleeps) {
      if (const auto step = rig.before.find(sleeps); step != rig.before.end()) step->second();
      if (sleeps >= last) stop->Request();
    });
  }

  // The loop ran through its scenario: the normal close of the last connection was one more loss,
  // reported like any other, and the stop came in the pause after it.
  void ExpectRanThrough(const net::Status& status) {
    EXPECT_TRUE(status) << status.error().message;
    EXPECT_THAT(rig.log, HasSubstr(kEnded));
  }

  // Runs Sell against a feed that follows `connections` (production addresses unless sandbox)
  // until the stop after the last one.
  net::Status Sell(const std::vector<Connection>& connections, bool sandbox = false) {
    StopAfter(connections.size());
    feed = std::make_unique<testsupport::WebSocketServer>(
        testsupport::WebSocketServerOptions{.scenario = Scenario(connections)});
    EXPECT_TRUE(feed->Running()) << feed->Output();
    // The addresses not in use lead nowhere, so a call that goes there fails.
    const std::string nowhere = "http://127.0.0.1:9";
    rig.services.endpoints.Set(gdax::kRestEndpoint, sandbox ? nowhere : gdax.BaseUrl());
    rig.services.endpoints.Set(gdax::kRestSandboxEndpoint, sandbox ? gdax.BaseUrl() : nowhere);
    model::ExchangeInfo info;
    info.Name = "GDAX";
    info.WebSocket = {.URI = sandbox ? "ws://127.0.0.1:9/feed" : feed->Url("/feed"),
                      .Sandbox = sandbox ? feed->Url("/feed") : "ws://127.0.0.1:9/feed"};
    model::Gdax adapter(info, rig.services);
    return rig.Logged([&] {
      // The sandbox run goes through the adapter's Sell, as the command calls it.
      if (sandbox) return adapter.Sell(1.05, hold, 2, true);
      return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing);
    });
  }

  // The bodies of the sell orders the fake received.
  std::vector<std::string> SellBodies() const {
    std::vector<std::string> bodies;
    for (const auto& call : gdax.Calls()) {
      if (call.method == "POST") bodies.push_back(call.body);
    }
    return bodies;
  }

  testsupport::SellRig rig;
  testsupport::FakeGdaxRest gdax{{kSecret, "KEY", "PASS"}};
  std::unique_ptr<testsupport::WebSocketServer> feed;
  std::unique_ptr<net::StopToken> stop;
  model::Markets hold;
  model::GdaxFeedTiming timing;
};

TEST_F(GdaxSellTest, AnswersAFilledBuyOfTheUserWithOneSell) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  gdax.Fill(buy);
  const std::string mine = Done(kUser, buy, "buy", "filled");
  auto status = Sell({{{Done("someone-else", "o-1", "buy", "filled"), kHeartbeat, kFeedError,
                        Done(kUser, "o-2", "buy", "canceled"), mine}}});
  ExpectRanThrough(status);

  // The product list when the loop starts, and the open orders for the products to follow; a
  // lookup of the canceled buy, which GDAX does not
  // know (never filled); then one lookup and one sell for the fill.
  EXPECT_THAT(gdax.Requests(),
              ElementsAre("GET /products", "GET /orders?status=open", "GET /orders/o-2",
                          "GET /orders/" + buy, "POST /orders"));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
  // 5999.99 x 1.05 = 6299.9895, to the cent of BTC-EUR.
  EXPECT_THAT(SellBodies(),
              ElementsAre(R"({"type":"limit","size":"0.5","side":"sell","product_id":"BTC-EUR",)"
                          R"("price":"6299.99","id":"","created_at":"0001-01-01T00:00:00Z"})"));
  // Only the user's messages are printed.
  EXPECT_THAT(rig.Lines(), ElementsAre("Listening to " + feed->Url("/feed") + "...",
                                       Done(kUser, "o-2", "buy", "canceled"), mine));
  EXPECT_THAT(rig.Notices("title"),
              ElementsAre("GDAX - INFO", "GDAX - ERROR", "GDAX - Done Buy (Reason: Filled)",
                          "GDAX - New Sell", "GDAX - ERROR"));
  EXPECT_THAT(rig.log, HasSubstr(R"("price":"6299.99")"));
  EXPECT_THAT(rig.log, HasSubstr("GDAX feed error: Authentication Failed"));
}

// The feed sends the messages of the products a subscription names and no others, so the loop
// follows the products of the user's open buys and of the hold list, subscribes to the product of
// a buy that appears later, and tells the user of a subscription that the feed refuses.
TEST_F(GdaxSellTest, FollowsEveryProductTheUserHasBuysOn) {
  timing.quietLimit = std::chrono::milliseconds(1500);
  timing.followPeriod = std::chrono::seconds(3);
  rig.clock.StepOnEveryRead(std::chrono::seconds(1));
  hold = {"LTC-BTC"};
  const std::string usd = gdax.AddOrder("BTC-USD", "buy", "6000.00", "0.5");
  gdax.AddOrder("ETH-BTC", "buy", "0.03", "1.5");
  // The first look at the open orders shows the BTC-USD buy alone: the other comes later.
  gdax.OverrideOnce(
      "GET /orders",
      testsupport::FakeResponse::Json(
          R"([{"id": ")" + usd +
          R"(", "price": "6000.00000000", "size": "0.50000000",)"
          R"( "product_id": "BTC-USD", "side": "buy", "stp": "dc", "type": "limit",)"
          R"( "time_in_force": "GTC", "post_only": false,)"
          R"( "created_at": "2016-12-08T20:02:28.53864Z", "fill_fees": "0.0000000000000000",)"
          R"( "filled_size": "0.00000000", "executed_value": "0.0000000000000000",)"
          R"( "status": "open", "settled": false}])"));
  const std::string refused =
      R"({"type":"error","message":"Failed to subscribe","reason":"LTC-BTC is not a valid product"})";
  auto status =
      Sell({{{refused, kHeartbeat, kHeartbeat, kHeartbeat, kHeartbeat, kHeartbeat}, "silent"},
            {{Done(kUser, usd, "buy", "filled", "6000.00", "BTC-USD")}}});
  ExpectRanThrough(status);
  const auto received = feed->WaitForMessages(5);
  ASSERT_EQ(received.size(), 5u);
  // The products of the open buys and of the hold list; then the buy that appeared later.
  EXPECT_THAT(received[0].message, HasSubstr(R"("product_ids":["BTC-USD","LTC-BTC"])"));
  EXPECT_EQ(received[2].connection, 1);
  EXPECT_THAT(received[2].message, AllOf(StartsWith(R"({"type":"subscribe")"),
                                         HasSubstr(R"("product_ids":["ETH-BTC"])")));
  EXPECT_EQ(received[3].connection, 2);
  EXPECT_THAT(received[3].message, HasSubstr(R"("product_ids":["BTC-USD","ETH-BTC","LTC-BTC"])"));
  EXPECT_THAT(SellBodies(), ElementsAre(HasSubstr(R"("product_id":"BTC-USD","price":"6300")")));
  EXPECT_THAT(rig.Notices("message"),
              Contains("GDAX feed error: Failed to subscribe (LTC-BTC is not a valid product)"));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A mistyped user id would pass over every message of the user without a word: a message of one
// of the user's own orders under another user id is told of, once.
TEST_F(GdaxSellTest, TheUsersOrderUnderAnotherUserIdIsToldOfOnce) {
  rig.answers["GDAX user ID"] = "5844eceecf7e803e259d0366";  // one digit off
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  const std::string open =
      R"({"type":"open","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-EUR",)"
      R"("sequence":90,"order_id":")" +
      buy +
      R"(","price":"5999.99","remaining_size":"0.5",)"
      R"("side":"buy","user_id":")" +
      kUser + R"("})";
  auto status = Sell(
      {{{Done("someone-else", "o-1", "buy", "filled"), open, Done(kUser, buy, "buy", "filled")}}});
  ExpectRanThrough(status);
  EXPECT_THAT(SellBodies(), IsEmpty());
  const std::string told = "GDAX feed message of your order " + buy + " names user id " + kUser +
                           ", not the GDAX user ID typed (5844eceecf7e803e259d0366)";
  const auto messages = rig.Notices("message");
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& m) { return m.starts_with(told); }),
            1);
  EXPECT_THAT(rig.log, HasSubstr(told));
  // Nothing of the other user's is printed.
  EXPECT_THAT(rig.Lines(), ElementsAre(StartsWith("Listening to")));
}

// A held market sells the smaller of its fixed slice and what the buy filled; one whose base has
// no slice sells all.
TEST_F(GdaxSellTest, AHeldMarketSellsItsFixedSliceButNeverMoreThanWasBought) {
  struct Case {
    const char* product;
    const char* price;
    const char* size;
    const char* sold;
    const char* sellPrice;
  } cases[] = {
      {"ETH-BTC", "0.03", "1.5", "0.02", "0.0315"},  {"LTC-BTC", "0.004", "3", "3", "0.0042"},
      {"BTC-EUR", "6000", "0.005", "0.005", "6300"}, {"BTC-EUR", "6100", "0.5", "0.01", "6405"},
      {"ETH-EUR", "300", "0.015", "0.015", "315"},
  };
  hold = {"ETH-BTC", "LTC-BTC", "BTC-EUR", "ETH-EUR"};
  std::vector<std::string> messages;
  for (const Case& c : cases) {
    const std::string id = gdax.AddOrder(c.product, "buy", c.price, c.size);
    messages.push_back(Done(kUser, id, "buy", "filled", c.price, c.product));
  }
  auto status = Sell({{messages}});
  ExpectRanThrough(status);
  const auto bodies = SellBodies();
  ASSERT_EQ(bodies.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].product + std::string(" ") + cases[i].size);
    EXPECT_THAT(bodies[i], AllOf(HasSubstr(R"("size":")" + std::string(cases[i].sold) + '"'),
                                 HasSubstr(R"("price":")" + std::string(cases[i].sellPrice) + '"'),
                                 HasSubstr(R"("product_id":")" + std::string(cases[i].product))));
  }
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A buy that the ladder or the user cancels after it filled in part is owed a sell for that part;
// one canceled before any fill (which GDAX may no longer know) is owed nothing, and no error.
TEST_F(GdaxSellTest, ABuyCanceledAfterAPartialFillIsSoldForWhatItFilled) {
  struct Case {
    const char* name;
    const char* filled;  // before the cancel; "" for nothing
    bool forgotten;      // GDAX no longer knows the order
    std::vector<std::string> sizes;
  } cases[] = {
      {"filled in part", "0.2", false, {"0.2"}},
      {"never filled", "", false, {}},
      {"never filled and forgotten", "", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeGdaxRest rest{{kSecret, "KEY", "PASS"}};
    const std::string buy = rest.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
    if (*c.filled != '\0') rest.Fill(buy, c.filled);
    rest.Cancel(buy, c.forgotten);
    const std::string left = *c.filled != '\0' ? "0.3" : "0.5";
    feed = std::make_unique<testsupport::WebSocketServer>(testsupport::WebSocketServerOptions{
        .scenario =
            Scenario({{{Done(kUser, buy, "buy", "canceled", "5999.99", "BTC-EUR", left)}}})});
    rig.services.endpoints.Set(gdax::kRestEndpoint, rest.BaseUrl());
    const std::size_t noticesBefore = rig.Notices("title").size();
    model::ExchangeInfo info;
    info.WebSocket.URI = feed->Url("/feed");
    model::Gdax adapter(info, rig.services);
    StopAfter(1);
    auto status = rig.Logged(
        [&] { return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing); });
    ExpectRanThrough(status);
    std::vector<std::string> sizes;
    for (const auto& call : rest.Calls()) {
      if (call.method != "POST") continue;
      EXPECT_THAT(call.body, HasSubstr(R"("price":"6299.99")"));
      auto order = gdax::DecodeOrder(call.body);
      ASSERT_TRUE(order) << call.body;
      sizes.push_back(net::json::FormatNumber(order->Size));
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_THAT(rest.Requests(), Contains("GET /orders/" + buy));
    // Only the end of the feed is an error.
    const auto titles = rig.Notices("title");
    EXPECT_EQ(std::count(titles.begin() + static_cast<std::ptrdiff_t>(noticesBefore), titles.end(),
                         "GDAX - ERROR"),
              1);
    EXPECT_THAT(rest.Problems(), IsEmpty());
  }
}

// A market buy's done message has no price: its fills are sold at what they cost on average. One
// whose order shows no cost either is told once and left alone, never sold at price 0.
TEST_F(GdaxSellTest, AMarketBuyIsSoldAtWhatItsFillsCost) {
  const std::string priced = gdax.AddMarketOrder("BTC-EUR", "buy", "6000.00", "0.5");
  gdax.Fill(priced);
  const std::string unpriced = gdax.AddMarketOrder("ETH-EUR", "buy", "300.00", "2");
  gdax.Fill(unpriced);
  gdax.Override("/orders/" + unpriced,
                testsupport::FakeResponse::Json(
                    R"({"id": ")" + unpriced +
                    R"(", "size": "2.00000000", "product_id": "ETH-EUR",)"
                    R"( "side": "buy", "type": "market", "status": "done", "settled": true,)"
                    R"( "done_reason": "filled", "created_at": "2016-12-08T20:09:05.508883Z"})"));
  // The documented done message of a market order: no "price", no "remaining_size".
  const auto done = [](const std::string& order, const std::string& product) {
    return R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":")" + product +
           R"(","sequence":90,"order_id":")" + order +
           R"(","reason":"filled","side":"buy","user_id":")" + kUser + R"("})";
  };
  auto status =
      Sell({{{done(priced, "BTC-EUR"), done(unpriced, "ETH-EUR"), kHeartbeat, kHeartbeat}}});
  ExpectRanThrough(status);
  EXPECT_THAT(SellBodies(),
              ElementsAre(R"({"type":"limit","size":"0.5","side":"sell","product_id":"BTC-EUR",)"
                          R"("price":"6300","id":"","created_at":"0001-01-01T00:00:00Z"})"));
  EXPECT_THAT(gdax.Requests(),
              ElementsAre("GET /products", "GET /orders?status=open", "GET /orders/" + priced,
                          "POST /orders", "GET /orders/" + unpriced));
  const auto messages = rig.Notices("message");
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("no price") != m.npos; }),
            1);
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

TEST_F(GdaxSellTest, AFailedLookupIsMadeAgainUntilTheBuyIsAnsweredOnce) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  gdax.Fill(buy);
  // GDAX is briefly unavailable when the fill arrives: no sell can be sized yet.
  gdax.OverrideOnce("/orders/" + buy, testsupport::FakeGdaxRest::ErrorReply(503, "Unavailable"));
  auto status = Sell({{{Done(kUser, buy, "buy", "filled"), kHeartbeat, kHeartbeat}}});
  ExpectRanThrough(status);
  EXPECT_THAT(gdax.Requests(),
              ElementsAre("GET /products", "GET /orders?status=open", "GET /orders/" + buy,
                          "GET /orders/" + buy, "POST /orders"));
  EXPECT_THAT(rig.Notices("message"), Contains("Unavailable"));
  EXPECT_EQ(SellBodies().size(), 1u);
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

TEST_F(GdaxSellTest, ABuyThatCannotBeLookedUpIsLoggedAtTheStop) {
  gdax.Override("/orders/o-9", testsupport::FakeGdaxRest::ErrorReply(404, "NotFound"));
  auto status = Sell({{{Done(kUser, "o-9", "buy", "filled"), kHeartbeat}}});
  ExpectRanThrough(status);
  EXPECT_THAT(SellBodies(), IsEmpty());
  EXPECT_THAT(rig.log, HasSubstr("GDAX filled buy order o-9 of BTC-EUR not answered"));
}

TEST_F(GdaxSellTest, AFailedSellIsPlacedOnceAtALaterTry) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  // The first sell gets no answer: it may or may not have reached GDAX.
  gdax.OverrideOnce("POST /orders", testsupport::FakeResponse::Dropped());
  auto status = Sell({{{Done(kUser, buy, "buy", "filled"), kHeartbeat, kHeartbeat}}});
  ExpectRanThrough(status);
  // Before placing it again, the loop looks whether it stands after all.
  EXPECT_THAT(
      gdax.Requests(),
      ElementsAre("GET /products", "GET /orders?status=open", "GET /orders?after=1&status=open",
                  "GET /orders/" + buy, "POST /orders", "GET /orders?status=all", "POST /orders"));
  int sells = 0;
  for (const auto& order : gdax.OpenOrders()) sells += order.side == "sell" ? 1 : 0;
  EXPECT_EQ(sells, 1);
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

TEST_F(GdaxSellTest, ASellThatReachedGdaxAfterAllIsNotPlacedAgain) {
  // The fake stamps every order with one time; the loop's clock stands a minute after it.
  auto created = gdax::ParseGdaxTime("2016-12-08T20:02:28.53864Z");
  ASSERT_TRUE(created);
  rig.clock.Advance(created->Time + std::chrono::minutes(1) - rig.clock.Now());
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  // The sell is placed, but its reply is lost.
  gdax.DropReplyOnce("POST /orders");
  auto status = Sell({{{Done(kUser, buy, "buy", "filled"), kHeartbeat, kHeartbeat}}});
  ExpectRanThrough(status);
  // It looked, found the order and placed no second one.
  EXPECT_THAT(gdax.Requests(), Contains("GET /orders?status=all"));
  EXPECT_EQ(SellBodies().size(), 1u);
  EXPECT_THAT(rig.log, HasSubstr("stands after all"));
}

TEST_F(GdaxSellTest, ALostConnectionIsReopenedWithAFreshSubscription) {
  timing.quietLimit = std::chrono::milliseconds(1500);
  rig.clock.StepOnEveryRead(std::chrono::seconds(1));
  struct Case {
    const char* name;
    Connection first;
  };
  const Case cases[] = {
      {"dropped", {{}, "drop"}},
      {"silent", {{}, "silent"}},
      {"going away", {{}, "close", 1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.out.str("");
    auto status = Sell({c.first, {}});
    ExpectRanThrough(status);
    const auto received = feed->WaitForMessages(4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].connection, 1);
    EXPECT_EQ(received[2].connection, 2);
    EXPECT_THAT(received[0].message, StartsWith(R"({"type":"subscribe")"));
    EXPECT_THAT(received[2].message, StartsWith(R"({"type":"subscribe")"));
    EXPECT_NE(received[0].message, received[2].message);  // a new timestamp and signature
    EXPECT_EQ(received[3].message, R"({"type":"heartbeat","on":true})");
    EXPECT_THAT(rig.Lines(), ElementsAre(StartsWith("Listening to"), StartsWith("Listening to")));
  }
}

// A buy filled while the feed was down sends its message into the void; after the reconnection
// the fills over REST show it, and it is sold once. (The fake stamps its fills later than the
// feed's messages, so they count as made while the feed was down.) Only the followed products'
// fills are read, and a page that fails is read again, not the whole look from its start.
TEST_F(GdaxSellTest, ABuyFilledWhileTheFeedWasDownIsSoldAfterTheReconnection) {
  gdax.SetPageSize(1);
  // Bought before the loop began, on a product with no buy open: not followed, not read.
  const std::string before = gdax.AddOrder("BTC-USD", "buy", "6000.00", "0.1");
  gdax.Fill(before);
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  const std::string other = gdax.AddOrder("ETH-EUR", "buy", "300.00", "2");
  const std::string canceled = gdax.AddOrder("LTC-EUR", "buy", "50.00", "4");
  // While the feed is down:
  rig.before[1] = [&] {
    gdax.Fill(buy, "0.2");  // in two parts, one fill a page (trade ids 75 and 76)
    gdax.Fill(buy);
    gdax.Fill(other, "1");     // half filled: nothing to sell yet
    gdax.Fill(canceled, "1");  // a quarter filled, then canceled: that quarter is owed
    gdax.Cancel(canceled);
  };
  // The second page of BTC-EUR's fills fails once.
  const std::string secondPage = "GET /fills?after=76&product_id=BTC-EUR";
  gdax.OverrideOnce(secondPage, testsupport::FakeGdaxRest::ErrorReply(503, "Unavailable"));
  auto status = Sell({{{kHeartbeat}, "drop"}, {{kHeartbeat, kHeartbeat}}});
  ExpectRanThrough(status);
  const auto requests = gdax.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /fills?product_id=BTC-EUR"), 1);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), secondPage), 2);
  EXPECT_THAT(requests, Contains("GET /fills?product_id=LTC-EUR"));
  for (const std::string& request : requests) EXPECT_THAT(request, Not(HasSubstr("BTC-USD")));
  EXPECT_THAT(
      SellBodies(),
      UnorderedElementsAre(R"({"type":"limit","size":"0.5","side":"sell","product_id":"BTC-EUR",)"
                           R"("price":"6299.99","id":"","created_at":"0001-01-01T00:00:00Z"})",
                           R"({"type":"limit","size":"1","side":"sell","product_id":"LTC-EUR",)"
                           R"("price":"52.5","id":"","created_at":"0001-01-01T00:00:00Z"})"));
  EXPECT_THAT(rig.log, HasSubstr("filled while the feed was down"));
  EXPECT_THAT(rig.log, HasSubstr("canceled while the feed was down"));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A sequence number that skips one means the feed dropped messages of that product while the
// connection held: its fills are read over REST, and the buy whose done message was lost is sold.
TEST_F(GdaxSellTest, AGapInTheSequenceOfAProductReadsItsFills) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  const std::string eth = gdax.AddOrder("ETH-EUR", "buy", "300.00", "2");
  gdax.Fill(buy);
  gdax.Fill(eth);  // sold from its done message, which the feed delivers
  // Another user's message, numbered `sequence` in `product`.
  const auto others = [](const std::string& product, int sequence) {
    return R"({"type":"received","time":"2014-11-07T08:19:28.1Z","product_id":")" + product +
           R"(","sequence":)" + std::to_string(sequence) +
           R"(,"order_id":"d50ec984-77a8-460a-b958-66f114b0de9b","size":"1.34","price":"502.1",)"
           R"("side":"buy","order_type":"limit","user_id":"someone-else"})";
  };
  std::string ethDone = Done(kUser, eth, "buy", "filled", "300.00", "ETH-EUR");
  ethDone.replace(ethDone.find(R"("sequence":90)"), 13, R"("sequence":42)");
  // BTC-EUR: 90, 91, then the heartbeat says 93: 92 (the buy's done message) was dropped.
  // ETH-EUR: 40, 41, 42, and its heartbeat 42: nothing lost.
  auto status = Sell({{{Heartbeat("BTC-EUR", 90), others("ETH-EUR", 40), others("BTC-EUR", 91),
                        others("ETH-EUR", 41), ethDone, Heartbeat("ETH-EUR", 42),
                        Heartbeat("BTC-EUR", 93), Heartbeat("BTC-EUR", 93)}}});
  ExpectRanThrough(status);
  const auto requests = gdax.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /fills?product_id=BTC-EUR"), 1);
  EXPECT_THAT(requests, Not(Contains("GET /fills?product_id=ETH-EUR")));
  EXPECT_THAT(SellBodies(), UnorderedElementsAre(HasSubstr(R"("product_id":"BTC-EUR")"),
                                                 HasSubstr(R"("product_id":"ETH-EUR")")));
  EXPECT_THAT(rig.log, HasSubstr("GDAX feed messages of BTC-EUR were lost"));
  EXPECT_THAT(gdax.Problems(), IsEmpty());
}

// A fill known both from the feed and from REST is answered once, whichever comes first.
TEST_F(GdaxSellTest, AFillSeenOnTheFeedAndOverRestIsSoldOnce) {
  struct Case {
    const char* name;
    bool onFirstConnection;  // the done message comes before the drop, else after
  };
  for (const Case c : {Case{"feed first", true}, Case{"rest first", false}}) {
    SCOPED_TRACE(c.name);
    testsupport::FakeGdaxRest rest{{kSecret, "KEY", "PASS"}};
    const std::string buy = rest.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
    rest.Fill(buy);
    const std::string done = Done(kUser, buy, "buy", "filled");
    Connection first{{kHeartbeat}, "drop"};
    Connection second{};
    (c.onFirstConnection ? first : second).messages.push_back(done);
    feed = std::make_unique<testsupport::WebSocketServer>(
        testsupport::WebSocketServerOptions{.scenario = Scenario({first, second})});
    rig.services.endpoints.Set(gdax::kRestEndpoint, rest.BaseUrl());
    model::ExchangeInfo info;
    info.WebSocket.URI = feed->Url("/feed");
    model::Gdax adapter(info, rig.services);
    StopAfter(2);
    auto status = rig.Logged(
        [&] { return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing); });
    ExpectRanThrough(status);
    int sells = 0;
    for (const auto& call : rest.Calls()) sells += call.method == "POST" ? 1 : 0;
    EXPECT_EQ(sells, 1);
    EXPECT_THAT(rest.Problems(), IsEmpty());
  }
}

TEST_F(GdaxSellTest, APeerThatKeepsClosingIsNotHammered) {
  // Time stands still but for the pauses, so every connection ends at once.
  auto status = Sell({{{}, "close", 1001}, {{}, "close", 1011}, {{}, "drop"}, {}});
  ExpectRanThrough(status);
  const auto& sleeps = rig.clock.Sleeps();
  ASSERT_EQ(sleeps.size(), 4u);
  EXPECT_EQ(sleeps[1] - sleeps[0], std::chrono::seconds(2));
  EXPECT_EQ(sleeps[2] - sleeps[1], std::chrono::seconds(4));
  EXPECT_EQ(sleeps[3] - sleeps[2], std::chrono::seconds(8));
}

TEST_F(GdaxSellTest, ConnectionsLostInARowAreToldOfAsOneOutage) {
  // Three connections end at once; the fourth hears from the feed again before it ends too.
  const std::string heartbeat =
      R"({"type":"heartbeat","sequence":90,"last_trade_id":20,"product_id":"BTC-EUR",)"
      R"("time":"2014-11-07T08:19:28.464459Z"})";
  auto status = Sell({{{}, "close", 1001}, {{}, "close", 1011}, {{}, "drop"}, {{heartbeat}}});
  ExpectRanThrough(status);
  // Told: the first loss, the feed answering again, and the last loss, a new outage. The second
  // and third losses are in the log only.
  std::vector<std::string> told;
  for (const std::string& message : rig.Notices("message")) {
    if (!message.starts_with("Listening to")) told.push_back(message);
  }
  EXPECT_THAT(told, ElementsAre(HasSubstr("status 1001"),
                                "GDAX's feed answers again, after 3 failures in 0 minutes",
                                HasSubstr("status 1000")));
  EXPECT_THAT(rig.log, HasSubstr("status 1011"));
}

TEST_F(GdaxSellTest, TheSandboxUsesTheSandboxForEveryCall) {
  const std::string buy = gdax.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
  auto status = Sell({{{Done(kUser, buy, "buy", "filled")}}}, true);
  ExpectRanThrough(status);
  // The open orders fill a page, after which the next is empty.
  EXPECT_THAT(gdax.Requests(),
              ElementsAre("GET /products", "GET /orders?status=open",
                          "GET /orders?after=1&status=open", "GET /orders/" + buy, "POST /orders"));
}

TEST_F(GdaxSellTest, EndsBeforeConnectingOnBadCredentials) {
  struct Case {
    const char* secret;
    const char* user;
    std::string error;
  };
  const Case cases[] = {
      {"not base64!", kUser, std::string(gdax::kBadSecret)},
      {kSecret, "", "GDAX user ID is required"},
  };
  for (const Case& c : cases) {
    rig.answers["API secret"] = c.secret;
    rig.answers["GDAX user ID"] = c.user;
    rig.asked.clear();
    auto status = Sell({});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.error);
    EXPECT_THAT(rig.asked, ElementsAre("API secret", "API key", "GDAX passphrase", "GDAX user ID"));
    EXPECT_THAT(rig.out.str(), IsEmpty());
  }
  EXPECT_THAT(gdax.Requests(), IsEmpty());
  EXPECT_THAT(feed->Output(), Not(HasSubstr("RECV")));
}

// The feed's normal close, a message that is not JSON and one whose member has an unexpected form
// are losses like any other: reported, and the loop connects again and answers what comes next.
TEST_F(GdaxSellTest, ANormalCloseOrAnUnreadableMessageIsALossLikeAnyOther) {
  struct Case {
    const char* name;
    Connection first;
    const char* error;
  };
  const Case cases[] = {
      {"normal close", {{}, "close", 1000}, kEnded},
      {"not json", {{"not json"}, "silent"}, "not json"},
      {"a sequence that is a string",
       {{R"({"type":"heartbeat","sequence":"90","product_id":"BTC-EUR"})"}, "silent"},
       R"("sequence")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeGdaxRest rest{{kSecret, "KEY", "PASS"}};
    const std::string buy = rest.AddOrder("BTC-EUR", "buy", "5999.99", "0.5");
    feed = std::make_unique<testsupport::WebSocketServer>(testsupport::WebSocketServerOptions{
        .scenario = Scenario({c.first, {{Done(kUser, buy, "buy", "filled")}}})});
    rig.services.endpoints.Set(gdax::kRestEndpoint, rest.BaseUrl());
    rig.out.str("");
    model::ExchangeInfo info;
    info.WebSocket.URI = feed->Url("/feed");
    model::Gdax adapter(info, rig.services);
    StopAfter(2);
    auto status = rig.Logged(
        [&] { return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing); });
    ExpectRanThrough(status);
    EXPECT_THAT(rig.log, HasSubstr(c.error));
    EXPECT_THAT(rig.Lines(), ElementsAre(StartsWith("Listening to"), StartsWith("Listening to"),
                                         Done(kUser, buy, "buy", "filled")));
    int sells = 0;
    for (const auto& call : rest.Calls()) sells += call.method == "POST" ? 1 : 0;
    EXPECT_EQ(sells, 1);
    EXPECT_THAT(rest.Problems(), IsEmpty());
  }
}

TEST_F(GdaxSellTest, EndsOnAFeedItCannotReach) {
  rig.services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
  model::ExchangeInfo info;
  info.WebSocket.URI = "ws://127.0.0.1:9/feed";
  model::Gdax adapter(info, rig.services);
  auto status = model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, timing);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "websocket: connect 127.0.0.1: connection refused");
}

}  // namespace
