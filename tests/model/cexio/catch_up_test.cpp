// CEX.IO's look back at a sell loop's start, under either protocol, through the adapter's Sell
// against the fake of that protocol over a real socket: what the open orders and the archive give
// the matching (when each order was taken and last traded, what it executed), what is sold for
// what is owed, a second start, a test run, and how the archive is read (today's page after page,
// the 2018 pair by pair, asked again at the request limit).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "model/cexio/past_orders.h"
#include "model/sell/sell_rig.h"
#include "net/api_generation.h"
#include "support/fake_cexio.h"
#include "support/fake_cexio_current.h"

namespace {

using namespace std::chrono;
using net::ApiGeneration;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// A sell order on BTC-EUR that reached the exchange, as sent.
struct Sent {
  std::string amount;
  std::string price;
  bool operator==(const Sent&) const = default;
  friend void PrintTo(const Sent& s, std::ostream* os) { *os << s.amount << " at " << s.price; }
};

// An order of the user's on BTC-EUR left on CEX.IO before the loop started: taken `placed`
// minutes before the start and, once it traded, last traded `traded` minutes before it.
struct Entry {
  enum Kind {
    FilledBuy,
    OpenSell,
    FilledSell,
    PartSoldSell,   // cancelled after 0.2 of it was executed
    CancelledSell,  // cancelled with nothing executed
  } kind;
  std::string amount;
  std::string price;
  int placed = 0;
  int traded = 0;
};

Entry Buy(int placed, int traded) {
  return {Entry::FilledBuy, "0.50000000", "7000", placed, traded};
}

// A look back over the last day, and one that only prints.
const model::CatchUp kDay{hours(24), false};
const model::CatchUp kDayTest{hours(24), true};

std::int64_t Ms(net::Clock::TimePoint time) {
  return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

std::int64_t Seconds(net::Clock::TimePoint time) {
  return duration_cast<seconds>(time.time_since_epoch()).count();
}

// One CEX.IO sell loop of either protocol, its fake, and what the user left there.
struct Desk : testsupport::SellRig {
  virtual ~Desk() = default;

  // Puts `entries` on the fake; the loop's own sells are then taken at the start.
  virtual void Add(const std::vector<Entry>& entries) = 0;
  virtual std::vector<Sent> Sells() const = 0;
  virtual std::vector<std::string> Problems() const = 0;

  net::Status Sell(const model::CatchUp& catchUp, model::Markets hold = {}) {
    return Logged([&] { return adapter->Sell(1.05, hold, 0, false, catchUp); });
  }
  // The time `minutes` before the loop's start.
  net::Clock::TimePoint Before(int minutes) { return start - std::chrono::minutes(minutes); }

  void Connect(const std::string& url) {
    answers.insert({{"API key", "KEY"}, {"API secret", "SECRET"}});
    passes = 1;
    // No fake here leaves a request unanswered: the limit only has to outlast a loaded machine.
    services.http.requestTimeout = seconds(30);
    services.endpoints.Set(cexio::kRestEndpoint, url);
    adapter = std::make_unique<model::CexIo>(
        model::ExchangeInfo{"CexIo", "https://cex.io", {url, ""}, {}, "United Kingdom"}, services);
  }

  net::Clock::TimePoint start = clock.Now();
  std::unique_ptr<model::CexIo> adapter;
};

// The 2018 protocol: open orders carry "time" in milliseconds, the archive ISO texts of when an
// order was taken and last traded.
struct Desk2018 : Desk {
  Desk2018() : cex({"KEY", "SECRET", "up123"}) {
    services.api = ApiGeneration::v2018;
    answers.insert({"CEX.IO username", "up123"});
    clock.StepOnEveryRead(microseconds(1));  // every nonce is new
    Connect(cex.BaseUrl());
  }

  void Add(const std::vector<Entry>& entries) override {
    for (const Entry& e : entries) {
      const std::int64_t placed = Seconds(Before(e.placed));
      const std::int64_t traded = Seconds(Before(e.traded));
      cex.SetPlacingTime(placed * 1000);
      const std::string id = cex.AddOpenOrder(
          "BTC", "EUR", e.kind == Entry::FilledBuy ? "buy" : "sell", e.price, e.amount);
      if (e.kind == Entry::FilledBuy || e.kind == Entry::FilledSell) cex.FillAt(id, placed, traded);
      if (e.kind == Entry::PartSoldSell) cex.CancelInPartAt(id, "0.20000000", placed, traded);
      if (e.kind == Entry::CancelledSell) cex.CancelInPartAt(id, "0.00000000", placed, traded);
    }
    cex.SetPlacingTime(Ms(start));
  }
  std::vector<Sent> Sells() const override {
    std::vector<Sent> sells;
    for (const auto& call : cex.Calls()) {
      if (call.path == "place_order/BTC/EUR" && call.Value("type") == "sell") {
        sells.push_back({call.Value("amount"), call.Value("price")});
      }
    }
    return sells;
  }
  std::vector<std::string> Problems() const override { return cex.Problems(); }

  testsupport::FakeCexIo cex;
};

// Today's protocol: every order carries "serverCreateTimestamp" and "lastUpdateTimestamp"; the
// fake's time follows the loop's clock, as CEX.IO's follows the world's.
struct DeskToday : Desk {
  DeskToday() : cex({"KEY", "SECRET"}) {
    services.api = ApiGeneration::current;
    answers.insert({"CEX.IO sub-account", "sub1"});
    cex.SetTime(Ms(clock.Now()));
    clock.OnWake([this](std::size_t sleeps) {
      cex.SetTime(Ms(clock.Now()));
      if (const auto step = before.find(sleeps); step != before.end()) step->second();
      if (sleeps > passes) stop.Request();
    });
    Connect(cex.BaseUrl());
  }

  void Add(const std::vector<Entry>& entries) override {
    for (const Entry& e : entries) {
      cex.SetTime(Ms(Before(e.placed)));
      const std::string id = cex.AddOpenOrder(
          "BTC-EUR", e.kind == Entry::FilledBuy ? "BUY" : "SELL", e.price, e.amount);
      cex.SetTime(Ms(Before(e.traded)));
      if (e.kind == Entry::FilledBuy || e.kind == Entry::FilledSell) cex.Fill(id);
      if (e.kind == Entry::PartSoldSell) cex.Fill(id, "0.2");
      if (e.kind == Entry::PartSoldSell || e.kind == Entry::CancelledSell) cex.Cancel(id);
    }
    cex.SetTime(Ms(start));
  }
  std::vector<Sent> Sells() const override {
    std::vector<Sent> sells;
    for (const auto& call : cex.Calls()) {
      if (call.path == "do_my_new_order" && call.Value("side") == "SELL") {
        EXPECT_EQ(call.Value("currency1") + "-" + call.Value("currency2"), "BTC-EUR");
        sells.push_back({call.Value("amountCcy1"), call.Value("price")});
      }
    }
    return sells;
  }
  std::vector<std::string> Problems() const override { return cex.Problems(); }

  testsupport::FakeCurrentCexIo cex;
};

std::unique_ptr<Desk> Make(ApiGeneration api) {
  if (api == ApiGeneration::v2018) return std::make_unique<Desk2018>();
  return std::make_unique<DeskToday>();
}

std::string Name(ApiGeneration api) {
  return api == ApiGeneration::v2018 ? "Api2018" : "Today";
}

struct CatchUpCase {
  std::string name;
  std::vector<Entry> entries;
  model::Markets hold;
  std::vector<Sent> sent;
};

void PrintTo(const CatchUpCase& c, std::ostream* os) {
  *os << c.name;
}

const CatchUpCase kCases[] = {
    {"NoSell", {Buy(120, 60)}, {}, {Sent{"0.5", "7350"}}},
    {"ASellAlreadyOpen", {Buy(120, 60), {Entry::OpenSell, "0.50000000", "7350", 59, 0}}, {}, {}},
    {"ASellAlreadyExecuted",
     {Buy(120, 60), {Entry::FilledSell, "0.50000000", "7350", 59, 30}},
     {},
     {}},
    {"ASellCancelledAfterAPartWasExecuted",
     {Buy(120, 60), {Entry::PartSoldSell, "0.50000000", "7350", 59, 30}},
     {},
     {}},
    {"ASellCancelledUntouched",
     {Buy(120, 60), {Entry::CancelledSell, "0.50000000", "7350", 59, 30}},
     {},
     {Sent{"0.5", "7350"}}},
    // Taken before the fill, it cannot be the fill's answer, however late it executed.
    {"AnExecutedSellPlacedBeforeTheFill",
     {{Entry::FilledSell, "0.50000000", "7350", 90, 30}, Buy(120, 60)},
     {},
     {Sent{"0.5", "7350"}}},
    {"ASellPlacedBeforeTheFill",
     {{Entry::OpenSell, "0.50000000", "7350", 90, 0}, Buy(120, 60)},
     {},
     {Sent{"0.5", "7350"}}},
    {"TwoBuysAtOnePriceWithOneSellStanding",
     {Buy(120, 60), Buy(110, 59), {Entry::OpenSell, "0.50000000", "7350", 58, 0}},
     {},
     {Sent{"0.5", "7350"}}},
    {"ASellAtAnotherPrice",
     {Buy(120, 60), {Entry::OpenSell, "0.50000000", "7400", 59, 0}},
     {},
     {Sent{"0.5", "7350"}}},
    {"AHeldMarketWithItsShareSold",
     {Buy(120, 60), {Entry::OpenSell, "0.01000000", "7350", 59, 0}},
     {"BTC-EUR"},
     {}},
    {"AHeldMarketWithoutASell", {Buy(120, 60)}, {"BTC-EUR"}, {Sent{"0.01", "7350"}}},
    {"ABuyThatLastTradedBeforeTheWindow", {Buy(3000, 2000)}, {}, {}},
    // CEX.IO's archive picks orders by when they were taken: a buy taken long ago still counts
    // by its last trade.
    {"ABuyTakenBeforeTheWindowThatTradedWithinIt", {Buy(3000, 60)}, {}, {Sent{"0.5", "7350"}}},
};

class CexIoCatchUp : public testing::TestWithParam<std::tuple<ApiGeneration, CatchUpCase>> {};

TEST_P(CexIoCatchUp, AnswersTheFillsThatNoSellAnswers) {
  const auto& [api, c] = GetParam();
  const auto desk = Make(api);
  desk->Add(c.entries);
  ASSERT_TRUE(desk->Sell(kDay, c.hold)) << desk->log;
  EXPECT_EQ(desk->Sells(), c.sent) << desk->out.str();
  EXPECT_THAT(desk->Problems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CexIoCatchUp,
                         testing::Combine(testing::Values(ApiGeneration::v2018,
                                                          ApiGeneration::current),
                                          testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return Name(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

class CexIoCatchUpRun : public testing::TestWithParam<ApiGeneration> {};

TEST_P(CexIoCatchUpRun, ACatchUpStartedTwiceAnswersEachFillOnce) {
  const auto desk = Make(GetParam());
  desk->Add({Buy(120, 60), Buy(110, 59)});
  ASSERT_TRUE(desk->Sell(kDay)) << desk->log;
  EXPECT_THAT(desk->Sells(), ElementsAre(Sent{"0.5", "7350"}, Sent{"0.5", "7350"}));
  const auto lines = desk->Lines();
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_THAT(lines[i], StartsWith("catch-up: buy "));
    EXPECT_THAT(lines[i], HasSubstr(" BTC-EUR 0.5 at 7000 filled "));
    EXPECT_THAT(lines[i], EndsWith(": answered now, sell 0.5 at 7350"));
  }

  // The second start, on the same exchange, finds both sells and places nothing.
  desk->out.str("");
  // The stop asked for at the end of the first run ends the second right after its start.
  ASSERT_TRUE(desk->Sell(kDay)) << desk->log;
  EXPECT_EQ(desk->Sells().size(), 2u);
  const auto again = desk->Lines();
  ASSERT_GE(again.size(), 2u);
  EXPECT_THAT(again[0], HasSubstr(": already answered by sell order "));
  EXPECT_THAT(again[1], HasSubstr(": already answered by sell order "));
  EXPECT_NE(again[0].substr(again[0].rfind(' ')), again[1].substr(again[1].rfind(' ')));
  EXPECT_THAT(desk->Problems(), IsEmpty());
}

TEST_P(CexIoCatchUpRun, ACatchUpTestOnlyPrints) {
  const auto desk = Make(GetParam());
  desk->Add({Buy(120, 60)});
  ASSERT_TRUE(desk->Sell(kDayTest)) << desk->log;
  EXPECT_THAT(desk->Sells(), IsEmpty());
  EXPECT_THAT(desk->Lines(),
              ElementsAre(EndsWith(": owed, would be answered by sell 0.5 at 7350")));
  EXPECT_THAT(desk->Problems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Generations, CexIoCatchUpRun,
                         testing::Values(ApiGeneration::v2018, ApiGeneration::current),
                         [](const auto& info) { return Name(info.param); });

// Today's archive gives 1000 orders a page, latest taken first: a buy taken before a thousand
// others is on the second page, and the look reads on until a page is not full.
TEST(CexIoCatchUpRead, TodaysArchiveIsReadPageAfterPage) {
  DeskToday desk;
  desk.cex.SetTime(Ms(desk.Before(2 * 24 * 60)));
  desk.cex.AddFilled("ETH-EUR", 1000);  // taken and filled before the window
  desk.Add({Buy(3000, 60)});
  ASSERT_TRUE(desk.Sell(kDay)) << desk.log;
  EXPECT_THAT(desk.Sells(), ElementsAre(Sent{"0.5", "7350"}));
  // The look asks for the year the archive keeps, less a day; the passes ask for less.
  const std::string from = std::to_string(Ms(desk.start) - 364LL * 24 * 3600 * 1000);
  std::vector<std::string> pages;
  for (const auto& call : desk.cex.Calls()) {
    if (call.path == "get_my_orders" && call.Value("serverCreateTimestampFrom") == from) {
      pages.push_back(call.Value("pageNumber"));
    }
  }
  EXPECT_THAT(pages, ElementsAre("0", "1"));
  EXPECT_THAT(desk.cex.Problems(), IsEmpty());
}

// The 2018 archive is read pair by pair, by last trade since the window's start, every status at
// once; a pair that meets the request limit is asked again once the client has waited it out.
TEST(CexIoCatchUpRead, A2018PairThatMeetsTheRequestLimitIsAskedAgain) {
  Desk2018 desk;
  desk.cex.SetPairs({{"BTC", "USD"}, {"BTC", "EUR"}});
  // The start's own read takes two requests, the look's first pair the third.
  desk.cex.LimitRequests(3, 600);
  desk.before[1] = [&] { desk.cex.SetTime(600); };  // the client's pause after the refusal
  desk.Add({Buy(120, 60)});
  ASSERT_TRUE(desk.Sell(kDay)) << desk.log;
  EXPECT_THAT(desk.Sells(), ElementsAre(Sent{"0.5", "7350"}));
  EXPECT_EQ(desk.cex.RateLimited(), 1u);
  const std::string since = std::to_string(Seconds(desk.start) - 24 * 3600);
  std::vector<std::string> look;
  for (const auto& call : desk.cex.Calls()) {
    if (call.path.starts_with("archived_orders/") && call.Value("lastTxDateFrom") == since) {
      look.push_back(call.path);
      EXPECT_EQ(call.Value("status"), "");
      EXPECT_FALSE(call.Value("lastTxDateTo").empty());
    }
  }
  EXPECT_THAT(look, ElementsAre("archived_orders/BTC/USD", "archived_orders/BTC/EUR",
                                "archived_orders/BTC/EUR"));
  EXPECT_THAT(desk.cex.Problems(), IsEmpty());
}

// A sell that tells no time it was taken, nor a last trade, still answers the fill before it:
// left out, the fill would be sold a second time.
TEST(CexIoPastOrders, ASellWithoutATimeCountsAsPlacedAfterEveryFill) {
  const net::Clock::TimePoint since{std::chrono::hours(24 * 365 * 50)};
  cexio::Order buy;
  buy.Id = "1";
  buy.Type = "buy";
  buy.Status = "d";
  buy.Amount = 0.5;
  buy.Price = 7000;
  buy.Symbol1 = "BTC";
  buy.Symbol2 = "EUR";
  cexio::Order open = buy;
  open.Id = "2";
  open.Type = "sell";
  open.Status.clear();
  open.Price = 7350;
  cexio::Order closed = open;
  closed.Id = "3";
  closed.Status = "d";
  const auto never = [](const cexio::Order&) { return std::optional<net::Clock::TimePoint>(); };
  const auto past = model::CexIoPastOrders(
      {open}, {buy, closed}, since,
      model::CexIoOrderTimes{never, [&](const cexio::Order& order) {
                               return order.Id == "1" ? std::optional(since) : std::nullopt;
                             }});
  ASSERT_EQ(past.buys.size(), 1u);
  ASSERT_EQ(past.sells.size(), 2u);
  for (const model::PastSell& sell : past.sells) {
    EXPECT_EQ(sell.placed, net::Clock::TimePoint::max()) << sell.id;
  }
}

}  // namespace
