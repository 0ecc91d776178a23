// The simulator's venue: orders that rest, fill in parts when the price crosses them and move the
// balances; refusals; events; the walk and the book it makes.
#include "sim/venue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A fixed moment, so that no result depends on the clock of the machine. The venue learns the time
// solely from the values the tests pass in.
const sim::Time kStart = sim::Time{} + 1'700'000'000s;

// Starts at a price of 10000. Amounts take up to 8 decimals and an order needs at least 0.001 BTC;
// the refusal cases below sit just outside these bounds.
sim::MarketTerms BtcEur() {
  return {"BTC", "EUR", 10000, 2, 8, 0.001};
}
// Amounts move in steps of 0.001 ETH, coarse enough that halving an order can miss the step.
sim::MarketTerms EthBtc() {
  return {"ETH", "BTC", 0.05, 5, 3, 0.01};
}

// A venue whose walk stands still, so that only SetPrice moves prices.
struct FrozenVenue : ::testing::Test {
  // Speed 0 stops the walk but not the filling. With a fee of 0.25 % and two parts per order, the
  // expected sums can be worked out by hand. There is EUR and BTC to spend but no ETH.
  sim::Venue venue{"Test",
                   {BtcEur(), EthBtc()},
                   {{"EUR", 10000}, {"BTC", 1}},
                   sim::VenueOptions{.seed = 1, .speed = 0, .feeRate = 0.0025, .fillParts = 2},
                   kStart};
  std::vector<sim::Event> events;

  void SetUp() override {
    // Listens before any order is placed, so events[0] is the first event of the first order.
    venue.OnEvent([this](const sim::Event& e) { events.push_back(e); });
  }
};

TEST_F(FrozenVenue, OrderRestsAndHoldsWhatItMayCost) {
  auto order = venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.5);
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(order->status, sim::Status::open);
  EXPECT_EQ(order->filled, 0);
  EXPECT_EQ(order->created, kStart);
  // A buy holds its cost and the fee at the limit price: 9000 * 0.5 = 4500 plus 11.25 is 4511.25
  // EUR, which leaves 5488.75 available.
  EXPECT_DOUBLE_EQ(venue.BalanceOf("EUR").held, 9000 * 0.5 * 1.0025);
  EXPECT_DOUBLE_EQ(venue.BalanceOf("EUR").available, 10000 - 9000 * 0.5 * 1.0025);

  auto sell = venue.Place("BTC-EUR", sim::Side::sell, 11000, 0.25);
  ASSERT_TRUE(sell.has_value());
  EXPECT_GT(sell->id, order->id);
  // A sell holds just the amount sold. Its fee comes out of the proceeds later.
  EXPECT_DOUBLE_EQ(venue.BalanceOf("BTC").held, 0.25);
  EXPECT_DOUBLE_EQ(venue.BalanceOf("BTC").available, 0.75);

  venue.Step(kStart + 1s);  // frozen: nothing crosses
  ASSERT_EQ(venue.Orders().size(), 2u);
  EXPECT_EQ(venue.Orders()[0].id, sell->id);  // newest first
  EXPECT_EQ(venue.FindOrder(order->id)->status, sim::Status::open);
  EXPECT_TRUE(venue.Fills().empty());
}

TEST_F(FrozenVenue, RefusesWhatCannotBePlaced) {
  struct Case {
    std::string market;
    sim::Side side;
    double price;
    double amount;
    sim::Refusal refusal;
  };
  // The amounts fail for different reasons: 0.123456789 has nine decimals where eight are allowed,
  // while 0.0009 is on the step but below the minimum of 0.001. The last two sells ask for more
  // than the 1 BTC there is and for ETH where there is none.
  const std::vector<Case> cases = {
      {"XRP-EUR", sim::Side::buy, 1, 1, sim::Refusal::unknownMarket},
      {"BTC-EUR", sim::Side::buy, 9000, 0, sim::Refusal::badAmount},
      {"BTC-EUR", sim::Side::buy, 9000, -1, sim::Refusal::badAmount},
      {"BTC-EUR", sim::Side::buy, 9000, 0.123456789, sim::Refusal::badAmount},
      {"BTC-EUR", sim::Side::buy, 9000, 0.0009, sim::Refusal::belowMinimum},
      {"BTC-EUR", sim::Side::buy, 0, 0.1, sim::Refusal::badPrice},
      {"BTC-EUR", sim::Side::buy, -5, 0.1, sim::Refusal::badPrice},
      // 9000 * 1.11 * 1.0025 EUR is more than the 10000 there are.
      {"BTC-EUR", sim::Side::buy, 9000, 1.11, sim::Refusal::insufficientFunds},
      {"BTC-EUR", sim::Side::sell, 11000, 1.001, sim::Refusal::insufficientFunds},
      {"ETH-BTC", sim::Side::sell, 0.05, 0.5, sim::Refusal::insufficientFunds},
  };
  for (const auto& c : cases) {
    auto order = venue.Place(c.market, c.side, c.price, c.amount);
    ASSERT_FALSE(order.has_value()) << c.market << " " << c.price << " " << c.amount;
    EXPECT_EQ(order.error(), c.refusal) << c.market << " " << c.price << " " << c.amount;
  }
  // A refusal leaves no trace: no order in the list, no event, not even "received", and no money
  // held.
  EXPECT_TRUE(venue.Orders().empty());
  EXPECT_TRUE(events.empty());
  EXPECT_DOUBLE_EQ(venue.BalanceOf("EUR").available, 10000);
  EXPECT_DOUBLE_EQ(venue.BalanceOf("EUR").held, 0);
  // The whole balance may be used, fee included.
  EXPECT_TRUE(venue.Place("BTC-EUR", sim::Side::sell, 11000, 1).has_value());
}

TEST_F(FrozenVenue, BuyFillsInPartsWhenThePriceFallsToIt) {
  auto order = venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.5);
  ASSERT_TRUE(order.has_value());

  venue.SetPrice("BTC-EUR", 9100, kStart + 1s);  // not yet
  EXPECT_TRUE(venue.Fills().empty());

  // Setting a price also runs one round of filling. With two parts per order, that round fills 0.5
  // / 2 = 0.25.
  venue.SetPrice("BTC-EUR", 8990, kStart + 2s);
  // Points at the venue's own record, so the checks after the next Step see the new state through
  // the same pointer.
  const sim::Order* now = venue.FindOrder(order->id);
  EXPECT_EQ(now->status, sim::Status::open);
  EXPECT_DOUBLE_EQ(now->filled, 0.25);
  ASSERT_EQ(venue.Fills().size(), 1u);
  EXPECT_DOUBLE_EQ(venue.Fills()[0].price, 9000);  // at the limit, not the market price
  // 9000 * 0.25 = 2250 EUR, of which 0.25 % is 5.625.
  EXPECT_DOUBLE_EQ(venue.Fills()[0].fee, 9000 * 0.25 * 0.0025);
  EXPECT_EQ(venue.Fills()[0].time, kStart + 2s);
  // The fee is paid in EUR, so the bought 0.25 BTC arrives in full.
  EXPECT_DOUBLE_EQ(venue.BalanceOf("BTC").available, 1.25);
  // The hold shrinks part by part, and the rounding of those subtractions is why this is compared
  // with a tolerance.
  EXPECT_NEAR(venue.BalanceOf("EUR").held, 9000 * 0.25 * 1.0025, 1e-9);

  // The price still stands at 8990, below the limit, so a plain Step fills the second part.
  venue.Step(kStart + 3s);
  EXPECT_EQ(now->status, sim::Status::filled);
  EXPECT_DOUBLE_EQ(now->filled, 0.5);
  EXPECT_DOUBLE_EQ(now->fees, 9000 * 0.5 * 0.0025);
  EXPECT_EQ(now->done, kStart + 3s);
  ASSERT_EQ(venue.Fills().size(), 2u);
  // Fills are listed newest first, and their ids rise with time.
  EXPECT_GT(venue.Fills()[0].id, venue.Fills()[1].id);
  EXPECT_DOUBLE_EQ(venue.BalanceOf("BTC").available, 1.5);
  EXPECT_NEAR(venue.BalanceOf("EUR").held, 0, 1e-9);
  EXPECT_NEAR(venue.BalanceOf("EUR").available, 10000 - 9000 * 0.5 * 1.0025, 1e-9);

  venue.Step(kStart + 4s);  // nothing more to fill
  EXPECT_EQ(venue.Fills().size(), 2u);
}

TEST_F(FrozenVenue, SellFillsWhenThePriceRisesAndPaysTheQuoteLessFee) {
  auto order = venue.Place("BTC-EUR", sim::Side::sell, 10500, 0.4);
  ASSERT_TRUE(order.has_value());
  // Fills the first half, 0.2 BTC. A part needs the price at or beyond the limit in the very round
  // that fills it, so the other half waits until the price is back.
  venue.SetPrice("BTC-EUR", 10500, kStart + 1s);  // at the limit counts
  venue.SetPrice("BTC-EUR", 10200, kStart + 2s);  // moved away: the rest waits
  EXPECT_DOUBLE_EQ(venue.FindOrder(order->id)->filled, 0.2);
  venue.Step(kStart + 3s);
  EXPECT_DOUBLE_EQ(venue.FindOrder(order->id)->filled, 0.2);
  venue.SetPrice("BTC-EUR", 10600, kStart + 4s);
  EXPECT_EQ(venue.FindOrder(order->id)->status, sim::Status::filled);
  // Both parts sell at the limit of 10500, although the price was 10600 for the second: 4200 EUR
  // less a fee of 10.5 adds 4189.5.
  EXPECT_NEAR(venue.BalanceOf("EUR").available, 10000 + 10500 * 0.4 * (1 - 0.0025), 1e-9);
  EXPECT_NEAR(venue.BalanceOf("BTC").available, 0.6, 1e-12);
  EXPECT_NEAR(venue.BalanceOf("BTC").held, 0, 1e-12);
}

TEST_F(FrozenVenue, CancelReleasesTheHoldOfWhatIsLeft) {
  auto order = venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.5);
  ASSERT_TRUE(order.has_value());
  venue.SetPrice("BTC-EUR", 8000, kStart + 1s);  // half fills
  venue.SetPrice("BTC-EUR", 9500, kStart + 2s);
  auto cancelled = venue.Cancel(order->id);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->status, sim::Status::cancelled);
  EXPECT_DOUBLE_EQ(cancelled->filled, 0.25);
  // The hold of the open half is released with its share of the fee. Only the filled half is paid
  // for: 2250 + 5.625 EUR, which leaves 7744.375.
  EXPECT_NEAR(venue.BalanceOf("EUR").held, 0, 1e-9);
  EXPECT_NEAR(venue.BalanceOf("EUR").available, 10000 - 9000 * 0.25 * 1.0025, 1e-9);

  // A cancelled order is still known, so cancelling it again gives a different refusal from an id
  // that never existed.
  EXPECT_EQ(venue.Cancel(order->id).error(), sim::Refusal::notOpen);
  EXPECT_EQ(venue.Cancel(424242).error(), sim::Refusal::unknownOrder);
  venue.SetPrice("BTC-EUR", 8000, kStart + 3s);  // a cancelled order never fills
  EXPECT_EQ(venue.Fills().size(), 1u);
}

TEST_F(FrozenVenue, EventsComeInOrder) {
  auto buy = venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.5);
  auto other = venue.Place("BTC-EUR", sim::Side::buy, 8000, 0.1);
  ASSERT_TRUE(buy && other);
  // Reaches the limit of the first order but not the 8000 of the second, which rests until it is
  // cancelled. The first takes its two parts from this call and the Step after it.
  venue.SetPrice("BTC-EUR", 9000, kStart + 1s);
  venue.Step(kStart + 2s);
  ASSERT_TRUE(venue.Cancel(other->id).has_value());

  using K = sim::Event::Kind;
  // Just the parts of an event that are compared, so that the whole sequence can be checked with
  // one vector comparison.
  struct Seen {
    K kind;
    std::uint64_t id;
    bool cancelled;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& e : events) seen.push_back({e.kind, e.order.id, e.cancelled});
  // Placing gives received and open, and a part filled gives a match. Both ways to end give done,
  // and the cancelled flag tells them apart. The checks below pick out index 4, the first match,
  // and index 6, the done of the filled order.
  const std::vector<Seen> expected = {
      {K::received, buy->id, false}, {K::open, buy->id, false},  {K::received, other->id, false},
      {K::open, other->id, false},   {K::match, buy->id, false}, {K::match, buy->id, false},
      {K::done, buy->id, false},     {K::done, other->id, true},
  };
  EXPECT_EQ(seen, expected);
  ASSERT_TRUE(events[4].fill.has_value());
  EXPECT_DOUBLE_EQ(events[4].fill->amount, 0.25);
  // An event carries the order as it stood at that moment: 0.25 filled here, although the order is
  // complete by now.
  EXPECT_DOUBLE_EQ(events[4].order.filled, 0.25);
  EXPECT_EQ(events[6].order.status, sim::Status::filled);
}

TEST_F(FrozenVenue, SmallOrderFillsInOnePartAndPartsStayOnTheAmountStep) {
  // Half of 0.011 is 0.0055, which is off the step of 0.001. The first part is therefore 0.005 and
  // the last takes what remains. The minimum of 0.01 applies to the order and not to its parts,
  // which are both smaller.
  auto small = venue.Place("ETH-BTC", sim::Side::buy, 0.04, 0.011);  // parts of 0.005 and 0.006
  ASSERT_TRUE(small.has_value());
  venue.SetPrice("ETH-BTC", 0.039, kStart + 1s);
  EXPECT_DOUBLE_EQ(venue.Fills()[0].amount, 0.005);
  venue.Step(kStart + 2s);
  EXPECT_DOUBLE_EQ(venue.Fills()[0].amount, 0.006);
  EXPECT_EQ(venue.FindOrder(small->id)->status, sim::Status::filled);
}

TEST_F(FrozenVenue, FrozenWalkKeepsItsPrice) {
  const double before = venue.TickerOf("BTC-EUR").last;
  venue.Step(kStart + 1h);
  EXPECT_EQ(venue.TickerOf("BTC-EUR").last, before);
  // Compared exactly, since a frozen price must not be touched by any arithmetic.
  EXPECT_EQ(before, 10000);
}

TEST_F(FrozenVenue, BookHasWallsUnderAndAboveThePriceAndTheOwnOrders) {
  venue.SetPrice("BTC-EUR", 10000, kStart);
  const auto bids = venue.Book("BTC-EUR", sim::Side::buy, 100);
  const auto asks = venue.Book("BTC-EUR", sim::Side::sell, 100);
  ASSERT_EQ(bids.size(), 100u);
  ASSERT_EQ(asks.size(), 100u);
  const sim::Ticker ticker = venue.TickerOf("BTC-EUR");
  EXPECT_EQ(bids.front().price, ticker.bid);
  EXPECT_EQ(asks.front().price, ticker.ask);
  EXPECT_LT(ticker.bid, ticker.last);
  EXPECT_GT(ticker.ask, ticker.last);
  // Strictly falling bids and strictly rising asks also mean that no price appears twice on a
  // side. One index serves both lists because both sizes were checked above.
  for (std::size_t i = 1; i < bids.size(); ++i) {
    EXPECT_LT(bids[i].price, bids[i - 1].price);
    EXPECT_GT(asks[i].price, asks[i - 1].price);
  }

  // Walls: levels far bigger than the usual, some percent from the price on either side.
  auto walls = [](const std::vector<sim::Level>& levels) {
    std::vector<double> amounts;
    for (const auto& l : levels) amounts.push_back(l.amount);
    // Puts the median in the middle place without sorting everything, but shuffles the rest, hence
    // the copy. A few huge walls hardly move a median, while they would pull an average up towards
    // themselves.
    std::nth_element(amounts.begin(), amounts.begin() + amounts.size() / 2, amounts.end());
    const double median = amounts[amounts.size() / 2];
    std::vector<double> prices;
    for (const auto& l : levels) {
      // Walks the levels in book order, so the first price returned is the wall nearest to the
      // market.
      if (l.amount > 4 * median) prices.push_back(l.price);
    }
    return prices;
  };
  const auto bidWalls = walls(bids);
  const auto askWalls = walls(asks);
  ASSERT_GE(bidWalls.size(), 3u);
  ASSERT_GE(askWalls.size(), 3u);
  // For a price of 10000 this means walls between 7000 and 9900 below it and, in the next line,
  // between 10100 and 13000 above it.
  for (double p : bidWalls) EXPECT_TRUE(p < 10000 * 0.99 && p > 10000 * 0.7) << p;
  for (double p : askWalls) EXPECT_TRUE(p > 10000 * 1.01 && p < 10000 * 1.3) << p;

  // Walls follow the price.
  venue.SetPrice("BTC-EUR", 12000, kStart);
  const auto movedWalls = walls(venue.Book("BTC-EUR", sim::Side::buy, 100));
  // Must hold before the first walls are compared, as it also ensures that movedWalls is not
  // empty.
  ASSERT_EQ(movedWalls.size(), bidWalls.size());
  // Compares the distance as a share of the price. A wall at 9700 with the price at 10000 has to
  // be between 11604 and 11676 with the price at 12000.
  EXPECT_NEAR(movedWalls[0] / 12000, bidWalls[0] / 10000, 0.003);

  // An own order adds to its level.
  venue.SetPrice("BTC-EUR", 10000, kStart);
  // With the price back at 10000 the book has to be the same as before, so index 10 is the same
  // level again.
  const sim::Level level = bids[10];
  ASSERT_TRUE(venue.Place("BTC-EUR", sim::Side::buy, level.price, 0.5).has_value());
  const auto withOrder = venue.Book("BTC-EUR", sim::Side::buy, 100);
  EXPECT_EQ(withOrder[10].price, level.price);
  EXPECT_DOUBLE_EQ(withOrder[10].amount, level.amount + 0.5);
  // The next level is unchanged, so the order was added to its own price alone.
  EXPECT_DOUBLE_EQ(withOrder[11].amount, bids[11].amount);
}

TEST(VenueWalk, SameSeedSamePathOtherSeedOtherPath) {
  // Builds a new venue on each call, so nothing but the seed can make two paths differ.
  auto path = [](std::uint64_t seed) {
    sim::Venue venue{"Test", {BtcEur()}, {}, sim::VenueOptions{.seed = seed, .speed = 60}, kStart};
    std::vector<double> prices;
    for (int i = 1; i <= 200; ++i) {
      // Counted from the start and not from the step before. At speed 60, 200 ms are 12 walk
      // seconds, so 200 steps cover 40 walk minutes.
      venue.Step(kStart + std::chrono::milliseconds(200 * i));
      prices.push_back(venue.TickerOf("BTC-EUR").last);
    }
    return prices;
  };
  const auto a = path(7);
  // An exact comparison of doubles: the same seed must repeat the very same arithmetic.
  EXPECT_EQ(a, path(7));
  EXPECT_NE(a, path(8));
  EXPECT_NE(a.front(), a.back());
}

TEST(VenueWalk, DipsAndRecoversWithinAWalkHourAndKeepsAPlausibleTicker) {
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    sim::Venue venue{"Test", {BtcEur()}, {}, sim::VenueOptions{.seed = seed, .speed = 60}, kStart};
    const sim::Ticker first = venue.TickerOf("BTC-EUR");
    EXPECT_GT(first.high, first.last * 1.02) << "a fresh walk has a high above its price";
    double lowest = first.last;
    double highestAfterLow = 0;
    // 90 walk minutes in steps of 12 walk seconds.
    for (int i = 1; i <= 450; ++i) {
      venue.Step(kStart + std::chrono::milliseconds(200 * i));
      const sim::Ticker t = venue.TickerOf("BTC-EUR");
      // Checked after every step, since a high or low that lags behind the last price would show
      // for a moment only.
      ASSERT_GE(t.high, t.last);
      ASSERT_LE(t.low, t.last);
      ASSERT_LT(t.bid, t.ask);
      // A new low discards the peak seen so far, so in the end highestAfterLow holds the best
      // price from the final low onwards and never one from before it.
      if (t.last < lowest) {
        lowest = t.last;
        highestAfterLow = 0;
      }
      highestAfterLow = std::max(highestAfterLow, t.last);
    }
    // From a first price of 10000, the walk has to fall below 9500.
    EXPECT_LT(lowest, first.last * 0.95) << "seed " << seed;
    // The two factors make 1.0815, so after a low of 9400 the price has to climb above 10166.1.
    EXPECT_GT(highestAfterLow, lowest * 1.05 * 1.03) << "seed " << seed;
  }
}

}  // namespace
