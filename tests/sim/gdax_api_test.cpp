// The GDAX stand-in against the bot's own GDAX client over a real socket: every call the bot
// makes is answered and decodes, the checks refuse what GDAX refuses with GDAX's messages, and a
// buy filled in parts shows in the open orders, the order and the fills as the bot reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/feed_request.h"
#include "sim/gdax/wire.h"
#include "sim/gdax_sim_rig.h"
#include "support/test_clock.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A clock `offset` away from the machine's, standing still: every request it stamps carries the
// same timestamp.
testsupport::TestClock ClockAt(std::chrono::seconds offset) {
  // Flooring gives the whole-second time that the requests are stamped with: at 12:00:07.9 an
  // offset of -45 s yields 11:59:22.
  return testsupport::TestClock(
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() + offset));
}

// GoogleTest builds the fixture anew for each test, so every test starts with its own rig. The
// exact counts below, such as one open order or two orders in all, rely on that.
class GdaxApiTest : public ::testing::Test {
 protected:
  // Signs with the demo account's own credentials, so a refusal in a test that uses this client
  // comes from the request and not from the login.
  gdax::GdaxClient Client(net::Clock& clock) {
    const auto& demo = rig.Demo();
    return gdax::GdaxClient(rig.RestUrl(), demo.secret, demo.key, demo.passphrase, {}, clock);
  }

  // Every order of the open-order pages.
  static std::vector<gdax::GdaxOrder> OpenOrders(gdax::GdaxClient& client) {
    std::vector<gdax::GdaxOrder> orders;
    // ASSERT macros return void and cannot be used in a function that returns a value. A failed
    // page is therefore recorded with EXPECT and the loop left by hand, before the missing page
    // would be dereferenced. The caller then gets the orders read so far.
    for (auto pager = client.PageOrders("open"); pager.More();) {
      auto page = pager.FetchPage();
      EXPECT_TRUE(page.has_value()) << page.error().message;
      if (!page) break;
      orders.insert(orders.end(), page->begin(), page->end());
    }
    return orders;
  }

  // Reads every page of a product's fills, newest first. The order id stays empty because one
  // filter is enough, but the exchange refuses a request that has neither.
  static std::vector<gdax::GdaxFill> Fills(gdax::GdaxClient& client, const std::string& product) {
    std::vector<gdax::GdaxFill> fills;
    for (auto pager = client.PageFills("", product); pager.More();) {
      auto page = pager.FetchPage();
      EXPECT_TRUE(page.has_value()) << page.error().message;
      if (!page) break;
      fills.insert(fills.end(), page->begin(), page->end());
    }
    return fills;
  }

  // Fills in just the four members a limit order needs here and checks none of them, so the
  // refusal tests can pass an empty side or an unlisted product.
  static gdax::GdaxOrder Limit(const std::string& side, double size, double price,
                               const std::string& product = "BTC-EUR") {
    gdax::GdaxOrder order;
    order.Side = side;
    order.Size = size;
    order.Price = price;
    order.ProductId = product;
    return order;
  }

  // The last traded price, read inside rig.On as is every other use of the venue in these tests.
  // Order prices are derived from it, so no test depends on a fixed market level.
  double Price(const std::string& product) {
    return rig.On([&] { return rig.Venue().TickerOf(product).last; });
  }

  simtest::GdaxSimRig rig;
  // Stamped once when the fixture is built and never moved on, so the timestamp ages while the
  // test runs. One 45 s old is refused, which limits how long a test using this clock may take.
  testsupport::TestClock clock = ClockAt(std::chrono::seconds(0));
};

TEST_F(GdaxApiTest, AnswersEveryCallTheBotMakes) {
  auto client = Client(clock);
  // Without credentials, to show that products, ticker, stats and a book side are answered to a
  // caller who has no account.
  gdax::GdaxClient anyone(rig.RestUrl(), "", "", "", {}, clock);

  auto products = anyone.FetchProducts();
  ASSERT_TRUE(products.has_value()) << products.error().message;
  std::vector<std::string> ids;
  for (const auto& product : *products) {
    EXPECT_TRUE(product.HasDecimalSizes()) << product.Id;
    ids.push_back(product.Id);
    if (product.Id == "BTC-EUR") {
      // The number of decimals in the price step: a step of 0.01 gives 2, and 0.00001 gives 5.
      EXPECT_EQ(gdax::IncrementPrecision(product.QuoteIncrement), 2);
    }
    if (product.Id == "ETH-BTC") {
      EXPECT_EQ(gdax::IncrementPrecision(product.QuoteIncrement), 5);
    }
  }
  // Each product the bot subscribes to on the feed must also be listed here.
  for (const auto& product : gdax::FeedProducts()) EXPECT_THAT(ids, Contains(product));
  EXPECT_THAT(ids, Contains("BTC-USD"));

  auto ticker = anyone.FetchTicker("BTC-EUR");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_GT(ticker->Price, 0);
  auto stats = anyone.FetchStats("BTC-EUR");
  ASSERT_TRUE(stats.has_value()) << stats.error().message;
  // Ticker and stats are separate calls, but a high must cover the ticker's price even if the
  // market moves between them.
  EXPECT_GE(stats->High, ticker->Price);
  // Level 3 lists single orders instead of summed price levels, which is why the first bid must
  // carry an order id.
  auto book = client.FetchBook("BTC-EUR", 3);
  ASSERT_TRUE(book.has_value()) << book.error().message;
  ASSERT_FALSE(book->Bids.empty());
  EXPECT_FALSE(book->Bids.front().OrderId.empty());
  EXPECT_LE(book->Bids.front().Price, ticker->Price);
  auto bids = anyone.FetchBookSide("BTC-EUR", 3, gdax::GdaxBookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  EXPECT_EQ(bids->size(), book->Bids.size());

  // Ten percent under the market, so the buy rests instead of trading at once. Flooring also keeps
  // the price on the 0.01 step: 15000.37 * 0.9 = 13500.333 becomes 13500.
  const double price = std::floor(ticker->Price * 0.9);
  auto placed = client.PostOrder(Limit("buy", 0.5, price));
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->Status, "pending");
  // Exact comparison is sound for these doubles: 0.5 and a whole number of euros survive the trip
  // through decimal text unchanged.
  EXPECT_EQ(placed->Size, 0.5);
  EXPECT_EQ(placed->Price, price);
  EXPECT_EQ(sim::GdaxOrderNumber(placed->Id).has_value(), true);

  auto fetched = client.FetchOrder(placed->Id);
  ASSERT_TRUE(fetched.has_value()) << fetched.error().message;
  // The reply to the post said "pending"; the same order fetched afterwards is "open". Code that
  // waits for an order must expect both.
  EXPECT_EQ(fetched->Status, "open");
  EXPECT_EQ(fetched->Side, "buy");
  EXPECT_EQ(fetched->ProductId, "BTC-EUR");
  const auto open = OpenOrders(client);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].Id, placed->Id);

  // Nothing has filled yet, and the lookup after this depends on it: an order with a fill would
  // not be forgotten.
  ASSERT_TRUE(client.DeleteOrder(placed->Id).has_value());
  EXPECT_THAT(OpenOrders(client), IsEmpty());
  // GDAX forgets an order cancelled before anything of it filled.
  auto gone = client.FetchOrder(placed->Id);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message, "NotFound");
  EXPECT_THAT(Fills(client, "BTC-EUR"), IsEmpty());

  // The event log is read at the end, after both signed and unsigned calls, and must not contain
  // the secret.
  const std::string events = rig.Events();
  EXPECT_THAT(events, Not(HasSubstr(rig.Demo().secret)));
}

// A page holds 100 orders, so 105 of them make one full page and a second with 5.
TEST_F(GdaxApiTest, PagesLongListsWithTheCursors) {
  auto client = Client(clock);
  const double price = std::floor(Price("LTC-EUR") * 0.8);
  for (int i = 0; i < 105; ++i) {
    // Each order is one cent below the one before, from price down to price - 1.04, so its price
    // tells when it was placed. At 20 percent under the market they all stay open, and the account
    // must cover 10.5 coins at once.
    ASSERT_TRUE(client.PostOrder(Limit("buy", 0.1, price - i * 0.01, "LTC-EUR")).has_value());
  }
  auto pager = client.PageOrders("open");
  auto first = pager.FetchPage();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 100u);
  ASSERT_TRUE(pager.More());
  auto second = pager.FetchPage();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->size(), 5u);
  EXPECT_EQ(second->back().Price, price);  // newest first: the first order placed comes last
  // Walks the list again from its start, showing that the loop ends and that no order is lost or
  // repeated where the pages meet.
  EXPECT_EQ(OpenOrders(client).size(), 105u);
}

struct Refusal {
  const char* name;
  std::string secret;  // empty: the demo's
  std::string key;
  std::string passphrase;
  std::chrono::seconds clockOffset;
  const char* message;
};

// Each case changes one credential or the clock and leaves the rest right, so the message can only
// come from that change. The clock is tried 45 s off both ways, as a stamp from the future is
// refused like an old one.
TEST_F(GdaxApiTest, RefusesWhatGdaxRefuses) {
  const auto& demo = rig.Demo();
  const std::vector<Refusal> cases{
      {"wrong secret", "c2VjcmV0", demo.key, demo.passphrase, {}, "invalid signature"},
      {"wrong key", demo.secret, "0123", demo.passphrase, {}, "Invalid API Key"},
      {"no key", demo.secret, "", demo.passphrase, {}, "CB-ACCESS-KEY header is required"},
      {"wrong passphrase", demo.secret, demo.key, "guess", {}, "Invalid Passphrase"},
      {"old timestamp", demo.secret, demo.key, demo.passphrase, std::chrono::seconds(-45),
       "request timestamp expired"},
      {"future timestamp", demo.secret, demo.key, demo.passphrase, std::chrono::seconds(45),
       "request timestamp expired"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    auto at = ClockAt(c.clockOffset);
    gdax::GdaxClient client(rig.RestUrl(), c.secret, c.key, c.passphrase, {}, at);
    // One page is enough, because the account check comes before any listing.
    auto page = client.PageOrders("open").FetchPage();
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().message, c.message);
    EXPECT_TRUE(page.error().refused);
    EXPECT_THAT(page.error().message, Not(HasSubstr(demo.secret)));
  }
  // Searched after the loop, so these lines may come from any of the cases; the second one belongs
  // to the wrong secret.
  EXPECT_THAT(rig.Events(), HasSubstr(R"("event":"rejected")"));
  EXPECT_THAT(rig.Events(), HasSubstr("invalid signature"));
}

TEST_F(GdaxApiTest, TakesOneTimestampForManyRequests) {
  // GDAX signs with whole seconds: the bot sends many requests within one second.
  auto client = Client(clock);
  for (int i = 0; i < 3; ++i) {
    auto page = client.PageOrders("open").FetchPage();
    EXPECT_TRUE(page.has_value()) << page.error().message;
  }
}

TEST_F(GdaxApiTest, RefusesOrdersAsGdaxDoes) {
  auto client = Client(clock);
  const double price = std::floor(Price("BTC-EUR") * 0.9);
  struct Case {
    gdax::GdaxOrder order;
    const char* message;
  };
  // Each row breaks one rule. The size 0.0001 is under the minimum of 0.001, price + 0.001 falls
  // between two cents, and 0.123456789 has nine decimals where eight are allowed. The large sell
  // asks twice the price so that it would not meet the market.
  const std::vector<Case> cases{
      {Limit("buy", 1000, price), "Insufficient funds"},
      {Limit("sell", 1000, price * 2), "Insufficient funds"},
      {Limit("buy", 0.0001, price), "size is too small. Minimum size is 0.00100000"},
      {Limit("buy", 0.5, price + 0.001), "price is too accurate. Smallest unit is 0.01000000"},
      {Limit("buy", 0.123456789, price), "size is too accurate. Smallest unit is 0.00000001"},
      {Limit("buy", 0.5, price, "BTC-XYZ"), "Invalid product_id"},
      {Limit("", 0.5, price), "Invalid side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto placed = client.PostOrder(c.order);
    ASSERT_FALSE(placed.has_value());
    EXPECT_EQ(placed.error().message, c.message);
    EXPECT_TRUE(placed.error().refused);
  }
  // A refused order must leave nothing behind, so the list is empty after all the cases.
  EXPECT_THAT(OpenOrders(client), IsEmpty());
  EXPECT_THAT(rig.Events(), HasSubstr(R"("event":"refused","reason":"Insufficient funds")"));

  // A well-formed id that no order has, since every post above was refused. Fetching it and
  // fetching a malformed id get the same answer, while a delete words it differently.
  const std::string unknown = sim::GdaxOrderId(999);
  EXPECT_EQ(client.FetchOrder(unknown).error().message, "NotFound");
  EXPECT_EQ(client.FetchOrder("not-an-order").error().message, "NotFound");
  EXPECT_EQ(client.DeleteOrder(unknown).error().message, "order not found");
  // The handler accepts any response, so the error can only come from the exchange's own answer to
  // an unknown path.
  auto nowhere = client.Call("GET", "/nowhere", "", false,
                             [](const net::HttpResponse&) { return net::Status{}; });
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_EQ(nowhere.error().message, "NotFound");
  auto noProduct = client.PageFills("", "").FetchPage();
  ASSERT_FALSE(noProduct.has_value());
  EXPECT_EQ(noProduct.error().message, "order_id or product_id is required");
}

TEST_F(GdaxApiTest, ABuyFilledInPartsShowsAsTheSellLoopReadsIt) {
  auto client = Client(clock);
  const double price = std::floor(Price("BTC-EUR") * 0.9);
  auto placed = client.PostOrder(Limit("buy", 0.5, price));
  ASSERT_TRUE(placed.has_value()) << placed.error().message;

  // The first part fills when the price falls through the order.
  rig.On([&] { rig.Venue().SetPrice("BTC-EUR", price - 10, std::chrono::system_clock::now()); });
  // The market is now 10 below the limit, yet only a part has filled and the order still reads
  // "open". Status alone does not tell that coins were bought; the fills do.
  auto half = client.FetchOrder(placed->Id);
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->Status, "open");
  const auto open = OpenOrders(client);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].Size, 0.5);  // the order's size, as the adapter shows it
  auto fills = Fills(client, "BTC-EUR");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_LT(fills[0].Size, 0.5);
  // The fill is at the order's limit, not at the lower price the market fell to.
  EXPECT_EQ(fills[0].Price, price);
  EXPECT_EQ(fills[0].OrderId, placed->Id);
  EXPECT_EQ(fills[0].Side, "buy");

  // The next steps fill the rest.
  rig.On([&] {
    // Time is passed in, one second further for each step, so the test does not have to wait.
    for (int i = 1; i <= 3; ++i) {
      rig.Venue().Step(std::chrono::system_clock::now() + std::chrono::seconds(i));
    }
  });
  auto done = client.FetchOrder(placed->Id);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->Status, "done");
  EXPECT_EQ(done->DoneReason, "filled");
  EXPECT_EQ(done->Size, 0.5);
  EXPECT_EQ(done->Price, price);
  EXPECT_THAT(OpenOrders(client), IsEmpty());
  fills = Fills(client, "BTC-EUR");
  ASSERT_GE(fills.size(), 2u);
  double filled = 0;
  for (const auto& fill : fills) filled += fill.Size;
  // The parts are added as doubles, so the sum may miss 0.5 by a rounding error.
  EXPECT_NEAR(filled, 0.5, 1e-9);
  EXPECT_GT(fills.front().TradeId, fills.back().TradeId);  // newest first

  // The sell the loop places for it is taken, with the bought coins.
  auto sell = client.PostOrder(Limit("sell", done->Size, std::round(price * 1.05 * 100) / 100));
  // The sell price was rounded to cents because price * 1.05 in binary can lie a hair off the
  // step, which would be refused as too accurate.
  ASSERT_TRUE(sell.has_value()) << sell.error().message;
  std::vector<gdax::GdaxOrder> all;
  for (auto pager = client.PageOrders("all"); pager.More();) {
    auto page = pager.FetchPage();
    ASSERT_TRUE(page.has_value());
    all.insert(all.end(), page->begin(), page->end());
  }
  // "all" includes finished orders, so the filled buy is listed behind the newer sell.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Id, sell->Id);
  EXPECT_EQ(all[1].Id, placed->Id);
}

}  // namespace
