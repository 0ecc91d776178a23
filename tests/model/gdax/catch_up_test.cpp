// GDAX's look back at the sell loop's start, against the fake GDAX REST API and a feed server
// that follows a scenario, under 2018's protocol and today's: what the fills and the order
// listing give the matching (trade ids, times, amounts, prices, placing times), what is sold for
// what is owed, that a buy the look answered is not sold again when the feed or the look at the
// fills after a reconnection shows it, and that a test run only prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gdax/endpoint.h"
#include "gdax/time.h"
#include "model/gdax/sell_run.h"
#include "model/sell/catch_up_found.h"
#include "model/sell/sell_rig.h"
#include "net/json_writer.h"
#include "support/fake_gdax_rest.h"
#include "support/websocket_server.h"

namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kSecret = "c2VjcmV0";
constexpr const char* kUser = "5844eceecf7e803e259d0365";

// A done message of a buy of the user of BTC-EUR at 6000, filled with nothing left.
std::string Done(const std::string& order) {
  return R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-EUR",)"
         R"("sequence":90,"price":"6000.00","order_id":")" +
         order + R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":")" + kUser +
         R"(","profile_id":"765d1549-9660-4be2-97d4-fa2d65fa3352"})";
}

const std::string kHeartbeat =
    R"({"type":"heartbeat","sequence":90,"last_trade_id":20,"product_id":"BTC-EUR",)"
    R"("time":"2014-11-07T08:19:28.464459Z"})";

// One connection: the subscription as the protocol writes it, `messages`, then a normal close
// or, with `drop`, a connection lost without one.
struct Connection {
  std::vector<std::string> messages;
  bool drop = false;
};

std::string Scenario(const std::vector<Connection>& connections, bool today) {
  std::string json = "[";
  for (const Connection& c : connections) {
    if (json.size() > 1) json += ",";
    json += today ? std::string(R"({"subscribe":{"secret":")") + kSecret +
                        R"(","key":"KEY","passphrase":"PASS","within":5},"expect":0,"send":[)"
                  : R"({"expect":2,"send":[)";
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      if (i > 0) json += ',';
      json += net::json::Quote(c.messages[i]);
    }
    json += std::string(R"(],"then":")") + (c.drop ? "drop" : "close") + R"(","code":1000})";
  }
  return json + "]";
}

// What the user did on GDAX before the loop started, `minutes` before it: a buy placed and
// filled (in part when `filled` is set), or a sell placed and left open or filled.
struct Entry {
  enum Kind { Buy, OpenSell, FilledSell } kind;
  std::string product;
  std::string price;
  std::string size;
  int minutes = 0;
  std::string filled = "";
};

struct Rig {
  explicit Rig(bool today) : today(today) {
    rig.answers["API secret"] = kSecret;
    rig.answers["API key"] = "KEY";
    rig.answers["GDAX passphrase"] = "PASS";
    rig.answers["GDAX user ID"] = kUser;
    if (today) {
      rig.services.api = net::ApiGeneration::current;
      gdax.SpeakToday();
    }
    timing.quietLimit = seconds(10);
    timing.retryPeriod = milliseconds(0);
  }

  // Adds `entries`, oldest first, and returns their order ids.
  std::vector<std::string> Add(const std::vector<Entry>& entries) {
    std::vector<std::string> ids;
    for (const Entry& e : entries) {
      gdax.SetTime(gdax::FormatGdaxTime({floor<seconds>(rig.clock.Now() - minutes(e.minutes))}));
      ids.push_back(
          gdax.AddOrder(e.product, e.kind == Entry::Buy ? "buy" : "sell", e.price, e.size));
      if (e.kind != Entry::OpenSell) gdax.Fill(ids.back(), e.filled);
    }
    return ids;
  }

  // Runs the loop, looking back over `catchUp`, against a feed of `connections` until the stop
  // in the pause after the last one.
  net::Status Sell(model::CatchUp catchUp, const std::vector<Connection>& connections = {{}}) {
    stop = std::make_unique<net::StopToken>();
    rig.services.stop = stop.get();
    const std::size_t last = connections.size();
    rig.clock.OnWake([this, last](std::size_t sleeps) {
      if (sleeps >= last) stop->Request();
    });
    feed = std::make_unique<testsupport::WebSocketServer>(
        testsupport::WebSocketServerOptions{.scenario = Scenario(connections, today)});
    EXPECT_TRUE(feed->Running()) << feed->Output();
    rig.services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
    model::ExchangeInfo info;
    info.Name = "GDAX";
    info.WebSocket = {.URI = feed->Url("/feed"), .Sandbox = "ws://127.0.0.1:9/feed"};
    model::Gdax adapter(info, rig.services);
    return rig.Logged([&] {
      return model::RunGdaxSell(rig.services, adapter, 1.05, hold, 2, false, catchUp, timing);
    });
  }

  // The sizes and prices of the sells placed, as "0.5 at 6300".
  std::vector<std::string> Sells() const {
    std::vector<std::string> sells;
    for (const auto& call : gdax.Calls()) {
      if (call.method != "POST") continue;
      const auto member = [&](const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = call.body.find(key) + key.size();
        return call.body.substr(at, call.body.find('"', at) - at);
      };
      sells.push_back(member("size") + " at " + member("price"));
    }
    return sells;
  }

  std::vector<std::string> Looked() const {
    std::vector<std::string> lines;
    for (const std::string& line : rig.Lines()) {
      if (line.starts_with("catch-up: ")) lines.push_back(line);
    }
    return lines;
  }

  bool today;
  testsupport::SellRig rig;
  testsupport::FakeGdaxRest gdax{{kSecret, "KEY", "PASS"}};
  std::unique_ptr<testsupport::WebSocketServer> feed;
  std::unique_ptr<net::StopToken> stop;
  model::Markets hold;
  model::GdaxFeedTiming timing;
};

struct LookCase {
  std::string name;
  std::vector<Entry> entries;
  model::Markets hold;
  std::vector<std::string> found;  // for each buy fill in the window, oldest first
  std::vector<std::string> sells;
  bool today = false;
  std::size_t pageSize = 100;  // of the fake's listings
};

class GdaxCatchUp : public testing::TestWithParam<LookCase> {};

TEST_P(GdaxCatchUp, AnswersWhatNoSellAnswers) {
  const LookCase& c = GetParam();
  Rig t(c.today);
  t.hold = c.hold;
  t.gdax.SetPageSize(c.pageSize);
  const std::vector<std::string> ids = t.Add(c.entries);
  auto status = t.Sell({hours(1), false});
  ASSERT_TRUE(status) << status.error().message;
  std::vector<std::string> found;
  for (const std::string& line : t.Looked()) found.push_back(testsupport::CatchUpFound(line, ids));
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(t.Sells(), c.sells);
  EXPECT_THAT(t.gdax.Problems(), IsEmpty());
}

// 6000 times 1.05 is 6300; a BTC-EUR buy on the hold list sells 0.01.
INSTANTIATE_TEST_SUITE_P(
    Cases, GdaxCatchUp,
    testing::Values(
        LookCase{"NoSell",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50}},
                 {},
                 {"0 owed"},
                 {"0.5 at 6300"}},
        LookCase{"NoSellToday",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50}},
                 {},
                 {"0 owed"},
                 {"0.5 at 6300"},
                 true},
        LookCase{"ASellAlreadyOpen",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::OpenSell, "BTC-EUR", "6300.00", "0.5", 40}},
                 {},
                 {"0 by 1"},
                 {}},
        LookCase{"ASellAlreadyFilledToday",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::FilledSell, "BTC-EUR", "6300.00", "0.5", 40}},
                 {},
                 {"0 by 1"},
                 {},
                 true},
        LookCase{"TwoBuysAtOnePriceWithOneSellStanding",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::Buy, "BTC-EUR", "6000.00", "0.5", 45},
                  {Entry::OpenSell, "BTC-EUR", "6300.00", "0.5", 40}},
                 {},
                 {"0 by 2", "1 owed"},
                 {"0.5 at 6300"}},
        LookCase{"ASellAtAnotherPrice",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::OpenSell, "BTC-EUR", "6400.00", "0.5", 40}},
                 {},
                 {"0 owed"},
                 {"0.5 at 6300"}},
        // The listing's "created_at" is when a sell was placed: before the fill, it answers not.
        LookCase{"ASellPlacedBeforeTheFill",
                 {{Entry::OpenSell, "BTC-EUR", "6300.00", "0.5", 40},
                  {Entry::Buy, "BTC-EUR", "6000.00", "0.5", 30}},
                 {},
                 {"1 owed"},
                 {"0.5 at 6300"}},
        LookCase{"AHeldMarketSellsItsShare",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::Buy, "BTC-EUR", "6100.00", "0.5", 45},
                  {Entry::OpenSell, "BTC-EUR", "6300.00", "0.01", 40}},
                 {"BTC-EUR"},
                 {"0 by 2", "1 owed"},
                 {"0.01 at 6405"}},
        // A page of one item: the listings are read page after page back to the window's start.
        LookCase{"PageByPage",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 90},
                  {Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50},
                  {Entry::OpenSell, "BTC-EUR", "6300.00", "0.5", 40},
                  {Entry::Buy, "BTC-EUR", "6000.00", "0.3", 30},
                  {Entry::FilledSell, "BTC-EUR", "6300.00", "0.3", 20}},
                 {},
                 {"1 by 2", "3 by 4"},
                 {},
                 true,
                 1},
        LookCase{"ABuyBeforeTheWindowIsNotLookedAt",
                 {{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 61},
                  {Entry::Buy, "ETH-EUR", "300.00", "2", 50}},
                 {},
                 {"1 owed"},
                 {"2 at 315"}}),
    [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

TEST(GdaxCatchUpLine, NamesTheOrderTheTradeItsAmountPriceAndTime) {
  Rig t(false);
  const auto filled = floor<seconds>(t.rig.clock.Now() - minutes(50));
  const std::vector<std::string> ids = t.Add({{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50}});
  ASSERT_TRUE(t.Sell({hours(1), false}));
  // The fake numbers its trades from 74.
  EXPECT_THAT(t.Looked(),
              ElementsAre("catch-up: buy " + ids[0] +
                          " trade 74 BTC-EUR 0.5 at 6000 "
                          "filled " +
                          gdax::FormatGdaxTime({filled}) + ": answered now, sell 0.5 at 6300"));
  // The look's lines come before the feed's.
  EXPECT_THAT(t.rig.Lines().back(), StartsWith("Listening to "));
}

// A buy the look answered is sold once in all, whichever way it shows again: its done message,
// or the look at the fills after a reconnection; one still open then (filled in part) is sold
// for the rest once it is done, and not before.
TEST(GdaxCatchUpOnce, ABuyTheLookAnsweredIsNotSoldAgain) {
  struct Case {
    const char* name;
    const char* filled;  // before the start; all when empty
    bool reconnect;      // the feed drops, then the fills are read over REST
    bool done;           // the feed tells that the buy is done, with nothing left
    std::vector<std::string> sells;
  } cases[] = {
      {"done message", "", false, true, {"0.5 at 6300"}},
      {"reconnection", "", true, false, {"0.5 at 6300"}},
      {"part, then its done message", "0.2", false, true, {"0.2 at 6300", "0.3 at 6300"}},
      {"part, then a reconnection", "0.2", true, false, {"0.2 at 6300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig t(false);
    const std::vector<std::string> ids =
        t.Add({{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50, c.filled}});
    std::vector<Connection> connections{{{kHeartbeat}}};
    if (c.done) connections[0].messages.push_back(Done(ids[0]));
    if (c.reconnect) {
      connections[0].drop = true;
      connections.push_back({});
    }
    auto status = t.Sell({hours(1), false}, connections);
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(t.Sells(), c.sells);
    if (c.reconnect) {
      // The look at the fills after the reconnection did read the buy's fill again.
      const auto requests = t.gdax.Requests();
      EXPECT_GE(std::count(requests.begin(), requests.end(), "GET /fills?product_id=BTC-EUR"), 2);
    }
    EXPECT_THAT(t.gdax.Problems(), IsEmpty());
  }
}

TEST(GdaxCatchUpRun, ATestOnlyPrintsAndNeitherSellsNorFollowsTheFeed) {
  for (const bool today : {false, true}) {
    SCOPED_TRACE(today ? "today" : "2018");
    Rig t(today);
    t.Add({{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50}});
    auto status = t.Sell({hours(1), true});
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_THAT(t.rig.Lines(),
                ElementsAre(testing::EndsWith(": owed, would be answered by sell 0.5 at 6300")));
    EXPECT_THAT(t.Sells(), IsEmpty());
    EXPECT_THAT(t.rig.clock.Sleeps(), IsEmpty());
    // Nothing is notified, so the Pushover keys are not asked for.
    EXPECT_THAT(t.rig.asked, testing::Not(testing::Contains("Pushover Application Key")));
  }
}

TEST(GdaxCatchUpRun, AFailedReadEndsTheStart) {
  Rig t(false);
  t.Add({{Entry::Buy, "BTC-EUR", "6000.00", "0.5", 50}});
  t.gdax.Override("/fills", testsupport::FakeResponse::Json(R"({"message": "down"})", 503));
  auto status = t.Sell({hours(1), false});
  ASSERT_FALSE(status);
  EXPECT_THAT(t.Sells(), IsEmpty());
  EXPECT_THAT(t.rig.Lines(), IsEmpty());
}

}  // namespace
