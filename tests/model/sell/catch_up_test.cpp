// The look back at a sell loop's start: which buy fills a sell order of the user answers already,
// and how a window is written on the command line.
#include "model/sell/catch_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::CatchUpFinding;
using Verdict = CatchUpFinding::Verdict;
using namespace std::chrono_literals;

// Checks how past buy fills are matched with past sells, how a finding is written as a line, and
// how a window is read, all on plain values with no exchange or running clock. The builders below
// place orders at offsets from this midnight, so the cases depend on which came first and not on
// today's date. Each match case goes through FindOwed with a factor of 1.05 and the rules in
// kMarkets, and Found shortens the findings to the table's words. The line and window tests call
// their functions directly.
const net::Clock::TimePoint kStart{std::chrono::sys_days{std::chrono::year{2026} / 12 / 17}};

// Takes milliseconds where the sell builders take minutes, so that a fill can fall inside a second
// whose start is the sell's time. Two fills built with one order id are parts of the same order.
model::PastBuy Buy(std::string order, std::string market, double amount, double price,
                   std::chrono::milliseconds at) {
  return {"t" + order, order, "", std::move(market), amount, price, kStart + at};
}

model::PastSell Sell(std::string id, std::string market, double amount, double price,
                     std::chrono::minutes at) {
  // The false marks the price as the order's limit, which has to equal the price owed: against a
  // buy at 100, a sell at 105 matches and one at 106 does not.
  return {std::move(id), std::move(market), amount, price, false, kStart + at};
}

// A sell known by its executions, at `price` or better than its limit.
model::PastSell Executed(std::string id, std::string market, double amount, double price,
                         std::chrono::minutes at) {
  // The true lets the price lie above the limit. An execution at 107 can answer a buy at 101,
  // whose sell is owed at 106.05.
  return {std::move(id), std::move(market), amount, price, true, kStart + at};
}

const model::CatchUpMarkets kMarkets{
    [](const std::string& market) { return market.ends_with("eur") ? 2 : 8; },
    [](const std::string& market) {
      if (market.starts_with("btc")) return model::Currency::BTC;
      if (market.starts_with("eth")) return model::Currency::ETH;
      // Whatever starts with neither btc nor eth counts as XRP, so a case on another coin needs
      // its own branch above.
      return model::Currency::XRP;
    }};

// What the look found for each buy, oldest first: "owed", "by <sell id>" or "left".
struct MatchCase {
  std::string name;
  // May be listed in any order, but found follows the fill times: the case that lists b2 before b1
  // expects b1's result first.
  std::vector<model::PastBuy> buys;
  std::vector<model::PastSell> sells;
  // On these markets only a slice is sold, once per order. A buy of 0.5 BTC is answered by a sell
  // of 0.01 and not by one of 0.5, and a later part of the same order is left.
  model::Markets hold;
  std::vector<std::string> found;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Found(const CatchUpFinding& finding) {
  // Has no default, so that a compiler can warn here when a verdict is added; the return below is
  // for a value outside the enum.
  switch (finding.verdict) {
    case Verdict::Owed:
      return "owed";
    case Verdict::Answered:
      return "by " + finding.by;
    case Verdict::Left:
      return "left";
  }
  return "?";
}

class CatchUpMatch : public testing::TestWithParam<MatchCase> {};

// A sell is used up by what it answers, so two equal buys with one sell leave the second owed.
// Fills sold together share a sell: 0.1 and 0.2 at the same minute match one of 0.3, though the
// doubles add up to slightly more, so amounts cannot be compared bit by bit. An execution at 107
// fits the limits 105 and 106.05 but not 115.5, and goes to the higher of the two that fit.
TEST_P(CatchUpMatch, FindsWhatEachFillIsOwed) {
  const MatchCase& c = GetParam();
  const auto findings = model::FindOwed({c.buys, c.sells}, 1.05, c.hold, kMarkets);
  std::vector<std::string> found;
  for (const CatchUpFinding& finding : findings) found.push_back(Found(finding));
  EXPECT_EQ(found, c.found);
}

// 100 EUR times 1.05 is 105; 0.5 BTC on a held market sells 0.01.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatchUpMatch,
    testing::Values(
        MatchCase{"NoSell", {Buy("b1", "btceur", 0.5, 100, 1min)}, {}, {}, {"owed"}},
        MatchCase{"ASellAlreadyOpenOrExecuted",
                  {Buy("b1", "btceur", 0.5, 100, 1min), Buy("b2", "etheur", 2, 10, 3min)},
                  {Sell("s1", "btceur", 0.5, 105, 2min), Sell("s2", "etheur", 2, 10.5, 4min)},
                  {},
                  {"by s1", "by s2"}},
        MatchCase{"ASellPlacedBeforeTheFillAnswersItNot",
                  {Buy("b1", "btceur", 0.5, 100, 5min)},
                  {Sell("s1", "btceur", 0.5, 105, 4min)},
                  {},
                  {"owed"}},
        MatchCase{"ASellPlacedInTheSecondOfTheFill",
                  {Buy("b1", "btceur", 0.5, 100, 1min + 300ms),
                   Buy("b2", "btceur", 0.5, 100, 1min + 600ms)},
                  {Sell("s1", "btceur", 0.5, 105, 1min), Sell("s2", "btceur", 0.5, 105, 1min)},
                  {},
                  {"by s1", "by s2"}},
        MatchCase{"TwoBuysAtOnePriceWithOneSellStanding",
                  {Buy("b1", "btceur", 0.5, 100, 1min), Buy("b2", "btceur", 0.5, 100, 2min)},
                  {Sell("s1", "btceur", 0.5, 105, 3min)},
                  {},
                  {"by s1", "owed"}},
        MatchCase{"ASellAtAnotherPriceOrAmountOrMarket",
                  {Buy("b1", "btceur", 0.5, 100, 1min)},
                  {Sell("s1", "btceur", 0.5, 106, 2min), Sell("s2", "btceur", 0.4, 105, 2min),
                   Sell("s3", "btcusd", 0.5, 105, 2min)},
                  {},
                  {"owed"}},
        MatchCase{"AHeldMarketsSellIsItsSlice",
                  {Buy("b1", "btceur", 0.5, 100, 1min), Buy("b2", "btceur", 0.5, 100, 2min)},
                  {Sell("s1", "btceur", 0.01, 105, 3min), Sell("s2", "btceur", 0.5, 105, 3min)},
                  {"btceur"},
                  {"by s1", "owed"}},
        MatchCase{"AHeldOrdersLaterPartHasNothingToSell",
                  {Buy("b1", "btceur", 0.3, 100, 1min), Buy("b1", "btceur", 0.2, 100, 2min)},
                  {},
                  {"btceur"},
                  {"owed", "left"}},
        MatchCase{"FillsSoldTogetherAreAnsweredByTheirOneSell",
                  {Buy("b1", "btceur", 0.1, 100, 1min), Buy("b2", "btceur", 0.2, 100, 1min),
                   Buy("b3", "btceur", 0.4, 100, 2min)},
                  {Sell("s1", "btceur", 0.3, 105, 2min)},
                  {},
                  {"by s1", "by s1", "owed"}},
        MatchCase{"ASellAnswersTheOldestFillItFits",
                  {Buy("b2", "btceur", 0.5, 100, 2min), Buy("b1", "btceur", 0.5, 100, 1min)},
                  {Sell("s2", "btceur", 0.5, 105, 4min), Sell("s1", "btceur", 0.5, 105, 3min)},
                  {},
                  {"by s1", "by s2"}},
        MatchCase{"ASellExecutedAboveItsLimitAnswersTheHighestFillBelow",
                  {Buy("b1", "btceur", 0.5, 100, 1min), Buy("b2", "btceur", 0.5, 101, 1min),
                   Buy("b3", "btceur", 0.5, 110, 1min)},
                  {Executed("s1", "btceur", 0.5, 107, 2min), Sell("s2", "btceur", 0.5, 106, 3min)},
                  {},
                  {"owed", "by s1", "owed"}},
        MatchCase{
            "AFillWithoutAPriceIsLeft", {Buy("b1", "btceur", 0.5, 0, 1min)}, {}, {}, {"left"}},
        MatchCase{"ASellPricedAsTheExchangeWritesIt",
                  {Buy("b1", "xrpeur", 100, 0.3333, 1min)},
                  {Sell("s1", "xrpeur", 100, 0.35, 2min)},
                  {},
                  {"by s1"}}),
    [](const auto& info) { return info.param.name; });

TEST(CatchUpLine, NamesTheBuyItsTradeAndTheVerdict) {
  // 90 minutes after midnight is the 01:30:00Z of the expected lines.
  auto buy = Buy("b1", "btceur", 0.5, 100, 90min);
  // Replaces the id Buy derives from the order, so the line shows that trade and order are printed
  // separately.
  buy.trade = "777";
  // The verdict is not set before the first two checks, so they also rely on a new finding being
  // Owed.
  CatchUpFinding finding;
  finding.buy = buy;
  finding.quantity = 0.5;
  finding.price = 105;
  EXPECT_EQ(model::CatchUpLine(finding, false),
            "catch-up: buy b1 trade 777 btceur 0.5 at 100 filled 2026-12-17T01:30:00Z: "
            "answered now, sell 0.5 at 105");
  // The flag changes only the wording of an owed buy, from a sell made now to one that would be
  // made.
  EXPECT_EQ(model::CatchUpLine(finding, true),
            "catch-up: buy b1 trade 777 btceur 0.5 at 100 filled 2026-12-17T01:30:00Z: "
            "owed, would be answered by sell 0.5 at 105");
  // The same finding is reused and its head was compared in full above, so the ends of the lines
  // are enough from here on.
  finding.verdict = Verdict::Answered;
  finding.by = "s9";
  EXPECT_THAT(model::CatchUpLine(finding, false),
              testing::EndsWith(": already answered by sell order s9"));
  // The sell id s9 is still set, and a line for a buy that was left must not mention it.
  finding.verdict = Verdict::Left;
  finding.why = "no buy price to sell from";
  EXPECT_THAT(model::CatchUpLine(finding, false),
              testing::EndsWith(": left, no buy price to sell from"));
}

TEST(CatchUpWindow, ReadsAWholeNumberOfAUnit) {
  EXPECT_EQ(model::ParseCatchUpWindow("90m"), 90min);
  EXPECT_EQ(model::ParseCatchUpWindow("24h"), 24h);
  EXPECT_EQ(model::ParseCatchUpWindow("7d"), 7 * 24h);
  EXPECT_EQ(model::ParseCatchUpWindow("30s"), 30s);
  // The format is strict: digits and then one lower-case unit, with no sign or space. Zero is
  // refused, and so is a well-formed window that is too long, such as 3661d.
  for (const std::string bad : {"", "h", "5", "5 h", "5H", "+5h", "0d", "1y", "3661d"}) {
    const auto read = model::ParseCatchUpWindow(bad);
    // Stops at the first text that is wrongly accepted, since there would be no error to read, and
    // names that text.
    ASSERT_FALSE(read) << bad;
    EXPECT_EQ(read.error().message, "catch-up " + bad + " is invalid");
  }
}

}  // namespace
