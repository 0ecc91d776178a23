// One successful run of each Bitstamp command of the real program: what it prints, what it asks
// for, and the requests the exchange receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// With the last price at 7000 and the high at 7500, the default dip of 4 % keeps walls at 7200
// and below and the 30 % floor those at 4900 and above: of the bids' steps 7100 is above the last
// price and 4800 too far below, and the four largest of the rest are 6700, 6850, 6500 and 6300.
constexpr char kLadder[] =
    R"([{"price":6700,"size":5},{"price":6850,"size":3},{"price":6500,"size":2},)"
    R"({"price":6300,"size":1}])"
    "\n";

class Commands : public e2e::ProgramFixture {
 protected:
  // The keys the requests to `path` were sent with, in order.
  std::vector<std::string> KeysOf(const std::string& path) const {
    std::vector<std::string> keys;
    for (const auto& call : bitstamp.Calls()) {
      if (call.path == path) keys.push_back(call.Value("key"));
    }
    return keys;
  }
};

TEST_F(Commands, MarketsListsTheTableWithoutAskingOrSending) {
  const auto r = Run({"markets", "--exchange=bitstamp"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, R"([{"name":"btceur"},{"name":"etheur"},{"name":"ethbtc"},{"name":"ltceur"},)"
                   R"({"name":"ltcbtc"},{"name":"xrpeur"},{"name":"xrpbtc"}])"
                   "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  EXPECT_THAT(bitstamp.Calls(), IsEmpty());
}

TEST_F(Commands, BookShowsAggregatedRoundedLevelsLargestFirst) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"book", "--exchange=bitstamp", "--market=btceur", "--agg=10"},
       R"([{"price":7100,"size":10},{"price":4800,"size":8},{"price":6700,"size":5},)"
       R"({"price":6850,"size":3},{"price":6500,"size":2},{"price":6300,"size":1},)"
       R"({"price":6100,"size":0.5}])"},
      {{"book", "--exchange=bitstamp", "--market=btceur", "--agg=0.1", "--side=asks"},
       R"([{"price":7101.3,"size":2},{"price":7100.7,"size":1.25},{"price":7100.4,"size":0.75}])"},
  };
  for (const auto& c : cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.back();
    EXPECT_EQ(r.out, c.out + "\n") << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
    EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  }
  // Public data, read without the user's keys.
  EXPECT_THAT(KeysOf("/order_book/btceur/"), ElementsAre("", ""));
}

TEST_F(Commands, BuyInTestModePrintsTheLadderAndNeitherAsksNorPlaces) {
  const auto r = Run({"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10", "--size=0.05",
                      "--test", "--repeat=1"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kLadder);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  EXPECT_THAT(bitstamp.Paths(),
              ElementsAre("/order_book/btceur/", "/ticker/btceur/", "/ticker/btceur/"));
}

TEST_F(Commands, BuyCancelsAndPlacesTheLadderWithTheTypedCredentials) {
  const std::string kept = bitstamp.AddOpenOrder("btceur", 0, "6850.00", "0.05000000");
  const std::string smaller = bitstamp.AddOpenOrder("btceur", 0, "6600.00", "0.05000000");
  const std::string larger = bitstamp.AddOpenOrder("btceur", 0, "6400.00", "1.00000000");
  const std::string sell = bitstamp.AddOpenOrder("btceur", 1, "7300.00", "0.05000000");
  const std::string other = bitstamp.AddOpenOrder("etheur", 0, "600.00", "0.01000000");
  // An earlier buy whose sell order (at 7297.50) is no longer open: it holds back no wall.
  bitstamp.Fill(bitstamp.AddOpenOrder("btceur", 0, "6950.00", "0.05000000"));

  // The application key is left empty: no notices, so no user key is asked for.
  auto typed = Credentials();
  typed.push_back("");
  const auto r =
      Run({"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10", "--size=0.05"}, typed);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kLadder);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, HasSubstr("Please enter your Pushover Application Key: "));
  EXPECT_THAT(r.terminal, Not(HasSubstr("Pushover User Key")));

  EXPECT_THAT(
      bitstamp.Paths(),
      ElementsAre("/order_book/btceur/", "/ticker/btceur/", "/ticker/btceur/",
                  "/open_orders/btceur/", "/user_transactions/btceur/", "/open_orders/btceur/",
                  // The 2018 lists say only what is left of an order: its trades tell the rest.
                  "/user_transactions/btceur/", "/cancel_order/", "/buy/btceur/", "/buy/btceur/",
                  "/buy/btceur/"));
  std::vector<std::string> cancelled, placed;
  for (const auto& call : bitstamp.Calls()) {
    if (call.path == "/cancel_order/") cancelled.push_back(call.Value("id"));
    if (call.path == "/buy/btceur/") {
      placed.push_back(call.Value("amount") + " at " + call.Value("price"));
    }
  }
  EXPECT_THAT(cancelled, ElementsAre(smaller));
  EXPECT_THAT(placed, ElementsAre("0.05 at 6700", "0.05 at 6500", "0.05 at 6300"));
  // The account is read and changed with the typed key; the public data without it.
  EXPECT_THAT(KeysOf("/ticker/btceur/"), ElementsAre("", ""));
  EXPECT_THAT(KeysOf("/cancel_order/"), ElementsAre(e2e::kKey));
  EXPECT_THAT(KeysOf("/buy/btceur/"), ElementsAre(e2e::kKey, e2e::kKey, e2e::kKey));

  std::vector<std::string> open;
  for (const auto& order : bitstamp.OpenOrders()) open.push_back(order.id);
  ASSERT_EQ(open.size(), 7u);
  EXPECT_THAT(std::vector(open.begin(), open.begin() + 4), ElementsAre(kept, larger, sell, other));
}

TEST_F(Commands, OrderPlacesOneSignedOrderAndPrintsBitstampsRecord) {
  const struct {
    std::vector<std::string> args;
    std::string path;
    std::string form;    // amount and price as sent
    std::string record;  // the printed record, "%s" standing for the new order's id
  } cases[] = {
      {{"order", "--exchange=bitstamp", "--side=buy", "--market=btceur", "--size=0.25",
        "--price=7000"},
       "/buy/btceur/",
       "0.25 at 7000",
       R"({"id":"%s","datetime":"2017-12-01 15:00:00","type":"0","price":"7000",)"
       R"("amount":"0.25","currency_pair":"BTC/EUR"})"},
      // With a multiplier the price is brought to the market's two decimals: 6500 × 1.05.
      {{"order", "--exchange=bitstamp", "--side=sell", "--market=btceur", "--size=0.125",
        "--price=6500", "--multiplier=1.05"},
       "/sell/btceur/",
       "0.125 at 6825",
       R"({"id":"%s","datetime":"2017-12-01 15:00:00","type":"1","price":"6825",)"
       R"("amount":"0.125","currency_pair":"BTC/EUR"})"},
  };
  for (const auto& c : cases) {
    const std::size_t before = bitstamp.Calls().size();
    const auto r = Run(c.args, Credentials());
    EXPECT_EQ(r.exitCode, 0) << c.path << r.err;
    EXPECT_EQ(r.err, "") << c.path;
    EXPECT_THAT(r.terminal, HasSubstr("Please enter your Bitstamp customer ID: "));
    const auto calls = bitstamp.Calls();
    ASSERT_EQ(calls.size(), before + 1) << c.path;
    const auto& call = calls.back();
    EXPECT_EQ(call.path, c.path);
    EXPECT_EQ(call.Value("amount") + " at " + call.Value("price"), c.form);
    EXPECT_EQ(call.Value("key"), e2e::kKey);
    const std::string id = bitstamp.OpenOrders().back().id;
    std::string record = c.record;
    record.replace(record.find("%s"), 2, id);
    EXPECT_EQ(r.out, record + "\n");
  }
}

TEST_F(Commands, ProfitsListsWhatTheSellsEarnedPerMarket) {
  const auto r0 = Run({"profits", "--exchange=bitstamp"}, Credentials());
  EXPECT_EQ(r0.exitCode, 0);
  EXPECT_EQ(r0.out, "[]\n") << "nothing sold yet";
  EXPECT_EQ(r0.err, "");

  // A buy holds no profit; sells at 1.05 times their buy price do: 0.5 × (7350 − 7000) on
  // btceur, and 2 × (0.0525 − 0.05) on ethbtc, at eight decimals.
  bitstamp.Fill(bitstamp.AddOpenOrder("ltceur", 0, "150.00", "3.00000000"));
  bitstamp.Fill(bitstamp.AddOpenOrder("btceur", 1, "7350.00", "0.50000000"));
  bitstamp.Fill(bitstamp.AddOpenOrder("ethbtc", 1, "0.05250000", "2.00000000"));
  const auto r = Run({"profits", "--exchange=bitstamp"}, Credentials());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, R"([{"market":"btceur","profit":175,"currency":"EUR"},)"
                   R"({"market":"ethbtc","profit":0.005,"currency":"BTC"}])"
                   "\n");
  EXPECT_EQ(r.err, "");
  // Every market's history, read with the typed key.
  const std::vector<std::string> markets{"btceur", "etheur", "ethbtc", "ltceur",
                                         "ltcbtc", "xrpeur", "xrpbtc"};
  std::vector<std::string> paths = bitstamp.Paths();
  ASSERT_EQ(paths.size(), 2 * markets.size());
  for (std::size_t i = 0; i < markets.size(); ++i) {
    EXPECT_EQ(paths[markets.size() + i], "/user_transactions/" + markets[i] + "/");
    EXPECT_THAT(KeysOf(paths[i]), ElementsAre(e2e::kKey, e2e::kKey));
  }
}

}  // namespace
