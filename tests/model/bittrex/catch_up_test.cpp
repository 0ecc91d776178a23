// Bittrex's look back at a sell loop's start, through the adapter's Sell against the fake Bittrex
// over a real socket: what the order history and the open list give the matching (the times of
// the fills and of the sells, the keys, the amounts), what is sold for what is owed, and what a
// test run and a window beyond the history's reach do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bittrex/endpoint.h"
#include "bittrex/time.h"
#include "model/bittrex/adapter.h"
#include "model/sell/catch_up_found.h"
#include "model/sell/sell_rig.h"
#include "support/fake_bittrex.h"

namespace {

using namespace std::chrono;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::FakeBittrex;

struct Placed {
  std::string market;
  std::string quantity;
  std::string rate;
  bool operator==(const Placed&) const = default;
  friend void PrintTo(const Placed& p, std::ostream* os) {
    *os << p.market << " " << p.quantity << " at " << p.rate;
  }
};

// What a user left on Bittrex before the loop started, `minutes` before it.
struct Entry {
  enum Kind { ClosedBuy, ClosedSell, OpenSell } kind;
  std::string market;
  std::string quantity;
  std::string limit;
  int minutes = 0;
};

struct Rig : testsupport::SellRig {
  Rig() : bittrex({"k3yBx7", "s3cretBx9"}) {
    answers.insert({{"API key", "k3yBx7"}, {"API secret", "s3cretBx9"}});
    passes = 1;
    services.http.requestTimeout = seconds(30);
    services.endpoints.Set(bittrex::kRestEndpoint, bittrex.BaseUrl());
    // The client draws its nonces from this clock.
    clock.StepOnEveryRead(microseconds(1));
    adapter = std::make_unique<model::Bittrex>(
        model::ExchangeInfo{"Bittrex", "https://bittrex.com", {bittrex.BaseUrl(), ""}, {}, "USA"},
        services);
  }

  // Adds `entries` to the fake and returns their uuids, in order.
  std::vector<std::string> Add(const std::vector<Entry>& entries) {
    std::vector<std::string> uuids;
    for (const Entry& e : entries) {
      const std::string at = bittrex::FormatTime(clock.Now() - minutes(e.minutes));
      if (e.kind == Entry::OpenSell) {
        uuids.push_back(bittrex.AddOpenOrder(e.market, "LIMIT_SELL", e.quantity, e.limit, at));
      } else {
        uuids.push_back(bittrex.AddClosedOrder(
            e.market, e.kind == Entry::ClosedBuy ? "LIMIT_BUY" : "LIMIT_SELL", e.quantity, e.limit,
            at));
      }
    }
    return uuids;
  }

  net::Status Sell(model::CatchUp catchUp, model::Markets hold = {}) {
    return Logged([&] { return adapter->Sell(1.05, hold, 2, false, catchUp); });
  }

  std::vector<Placed> Sells() const {
    std::vector<Placed> placed;
    for (const auto& call : bittrex.Calls()) {
      if (call.path == "market/selllimit") {
        placed.push_back({call.Value("market"), call.Value("quantity"), call.Value("rate")});
      }
    }
    return placed;
  }

  // The lines of the look.
  std::vector<std::string> Looked() const {
    std::vector<std::string> lines;
    for (const std::string& line : Lines()) {
      if (line.starts_with("catch-up: ")) lines.push_back(line);
    }
    return lines;
  }

  FakeBittrex bittrex;
  std::unique_ptr<model::Bittrex> adapter;
};

struct LookCase {
  std::string name;
  std::vector<Entry> entries;
  model::Markets hold;
  // For each buy in the window, oldest first: "<entry> owed", "<entry> by <entry>" or
  // "<entry> left", entries counted from 0.
  std::vector<std::string> found;
  std::vector<Placed> placed;
};

class BittrexCatchUp : public testing::TestWithParam<LookCase> {};

TEST_P(BittrexCatchUp, AnswersWhatNoSellAnswers) {
  const LookCase& c = GetParam();
  Rig rig;
  const std::vector<std::string> uuids = rig.Add(c.entries);
  ASSERT_TRUE(rig.Sell({hours(1), false}, c.hold)) << rig.log;
  std::vector<std::string> found;
  for (const std::string& line : rig.Looked())
    found.push_back(testsupport::CatchUpFound(line, uuids));
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(rig.Sells(), c.placed);
  EXPECT_THAT(rig.bittrex.Problems(), IsEmpty());
}

// 0.0123 times 1.05 is 0.012915; USDT-BTC's 7000 is 7350, and its held share 0.01 BTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, BittrexCatchUp,
    testing::Values(
        LookCase{"NoSell",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50}},
                 {},
                 {"0 owed"},
                 {{"BTC-LTC", "1.50000000", "0.01291500"}}},
        LookCase{"ASellAlreadyOpen",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50},
                  {Entry::OpenSell, "BTC-LTC", "1.50000000", "0.01291500", 40}},
                 {},
                 {"0 by 1"},
                 {}},
        LookCase{"ASellAlreadyExecuted",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50},
                  {Entry::ClosedSell, "BTC-LTC", "1.50000000", "0.01291500", 20}},
                 {},
                 {"0 by 1"},
                 {}},
        LookCase{"TwoBuysAtOnePriceWithOneSellStanding",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50},
                  {Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 45},
                  {Entry::OpenSell, "BTC-LTC", "1.50000000", "0.01291500", 30}},
                 {},
                 {"0 by 2", "1 owed"},
                 {{"BTC-LTC", "1.50000000", "0.01291500"}}},
        LookCase{"ASellAtAnotherPrice",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50},
                  {Entry::OpenSell, "BTC-LTC", "1.50000000", "0.01300000", 40}},
                 {},
                 {"0 owed"},
                 {{"BTC-LTC", "1.50000000", "0.01291500"}}},
        // The open list's "Opened" is when the sell was placed: before the fill, it answers not.
        LookCase{"ASellOpenedBeforeTheFill",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 30},
                  {Entry::OpenSell, "BTC-LTC", "1.50000000", "0.01291500", 40}},
                 {},
                 {"0 owed"},
                 {{"BTC-LTC", "1.50000000", "0.01291500"}}},
        LookCase{"AHeldMarketSellsItsShare",
                 {{Entry::ClosedBuy, "USDT-BTC", "1.50000000", "7000.00000000", 50},
                  {Entry::ClosedBuy, "USDT-BTC", "0.50000000", "6000.00000000", 45},
                  {Entry::OpenSell, "USDT-BTC", "0.01000000", "7350.00000000", 40}},
                 {"USDT-BTC"},
                 {"0 by 2", "1 owed"},
                 {{"USDT-BTC", "0.01000000", "6300.00000000"}}},
        // Closed before the window: not looked at.
        LookCase{"ABuyBeforeTheWindowIsNotLookedAt",
                 {{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 61},
                  {Entry::ClosedBuy, "BTC-ETH", "2.00000000", "0.05000000", 10}},
                 {},
                 {"1 owed"},
                 {{"BTC-ETH", "2.00000000", "0.05250000"}}}),
    [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

TEST(BittrexCatchUpLine, NamesTheOrderItsAmountPriceAndCloseTime) {
  Rig rig;
  const auto closed = floor<seconds>(rig.clock.Now() - minutes(50));
  const std::string buy = rig.bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "2.00000000",
                                                   "0.01230000", bittrex::FormatTime(closed - 1h));
  // Cancelled after a part traded: what traded is the fill.
  rig.bittrex.Fill(buy, "0.50000000", bittrex::FormatTime(closed));
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell({hours(1), false}));
  EXPECT_THAT(rig.Looked(), ElementsAre("catch-up: buy " + buy + " BTC-LTC 1.5 at 0.0123 filled " +
                                        bittrex::FormatTime(closed) + "Z" +
                                        ": answered now, sell 1.5 at 0.012915"));
  // The passes after take it as answered: one sell in all.
  EXPECT_THAT(rig.Sells(), ElementsAre(Placed{"BTC-LTC", "1.50000000", "0.01291500"}));
}

// A buy that closed after the start's snapshot and before the look is the look's alone: the
// passes after know its key, and neither tell of it as new nor sell it again.
TEST(BittrexCatchUpRun, ABuyTheStartMissedIsNotToldOfAgain) {
  Rig rig;
  rig.Add({{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 1}});
  rig.bittrex.OverrideOnce(
      "account/getorderhistory",
      testsupport::FakeResponse::Json(R"({"success": true, "message": "", "result": []})"));
  rig.passes = 2;
  ASSERT_TRUE(rig.Sell({hours(1), false}));
  EXPECT_THAT(rig.Lines(),
              ElementsAre(testing::StartsWith("catch-up: buy "), "Listening to Bittrex...",
                          testing::StartsWith("[OPEN.....] ")));
  EXPECT_THAT(rig.Sells(), ElementsAre(Placed{"BTC-LTC", "1.50000000", "0.01291500"}));
}

TEST(BittrexCatchUpRun, ATestOnlyPrintsAndPlacesNothing) {
  Rig rig;
  rig.Add({{Entry::ClosedBuy, "BTC-LTC", "1.50000000", "0.01230000", 50}});
  ASSERT_TRUE(rig.Sell({hours(1), true}));
  EXPECT_THAT(rig.Lines(),
              ElementsAre(testing::EndsWith(": owed, would be answered by sell 1.5 at 0.012915")));
  EXPECT_THAT(rig.Sells(), IsEmpty());
  EXPECT_THAT(rig.clock.Sleeps(), IsEmpty());
}

TEST(BittrexCatchUpRun, AWindowBeyondTheHistorysReachIsToldOf) {
  for (const auto& [days, told] : std::map<int, bool>{{30, false}, {31, true}}) {
    Rig rig;
    ASSERT_TRUE(rig.Sell({hours(24 * days), true}));
    if (told) {
      EXPECT_THAT(rig.log, HasSubstr("Bittrex: the order history reaches back 30 days"));
    } else {
      EXPECT_THAT(rig.log, Not(HasSubstr("reaches back")));
    }
  }
}

}  // namespace
