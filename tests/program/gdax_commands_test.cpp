// The real program on GDAX, against the fake GDAX over a real socket (and a fake Pushover that
// must stay silent): one run of each command but sell, as a new user would try them, with
// every request checked for its signature and every output checked for the user's secrets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_gdax_rest.h"
#include "support/fake_pushover.h"
#include "support/test_tls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeGdaxRest;

// What the user types: distinctive texts, so that a leak cannot hide behind a common word.
constexpr char kSecret[] = "c2EoctA1QiM7DfT9Rp9kARF=";  // Base64 of "semikzHi0Gj0Qi2Vc"
constexpr char kKey[] = "k3yQ7wXe2e9Lp";
constexpr char kPassphrase[] = "p4ssQ7e2eW9";

// Bids whose 10-wide steps are 7100 (10), 6850 (3), 6700 (5), 6500 (2), 6300 (1), 6100 (0.5)
// and 4800 (8), one entry per order as the level-3 book lists them.
constexpr char kBook[] =
    R"({"sequence": 3, "bids": [["7104.50", "10.00000000", "o1"], ["6852.10", "1.50000000", "o2"],)"
    R"( ["6848.00", "1.50000000", "o3"], ["6703.00", "5.00000000", "o4"],)"
    R"( ["6500.00", "2.00000000", "o5"], ["6296.00", "1.00000000", "o6"],)"
    R"( ["6100.00", "0.50000000", "o7"], ["4800.00", "8.00000000", "o8"]],)"
    R"( "asks": [["7100.37", "0.25000000", "o9"], ["7100.44", "0.50000000", "o10"]]})";

// With the last price at 7000 and the high at 7500, the default dip of 4 % keeps walls at 7200
// and below and the 30 % floor those at 4900 and above; the four largest of the rest.
constexpr char kLadder[] =
    R"([{"price":6700,"size":5},{"price":6850,"size":3},{"price":6500,"size":2},)"
    R"({"price":6300,"size":1}])"
    "\n";

// A test gets its own pair of fakes, so requests, orders and signatures pile up only within one
// test, across its runs. Tests that need existing orders seed gdax_ before Run() and read back
// afterwards what the fake recorded.
class GdaxCommands : public ::testing::Test {
 protected:
  // The secret comes first here, then the key and the passphrase; Credentials() types them in the
  // same order.
  GdaxCommands() : gdax_({kSecret, kKey, kPassphrase}) {
    gdax_.SetBook("BTC-EUR", kBook);
    gdax_.SetTicker("BTC-EUR", "7000.00");
    gdax_.SetHigh("BTC-EUR", "7500.00000000");
  }

  // GoogleTest calls this even when an ASSERT has ended the test body early, so problems with
  // requests and stray notices are reported then too.
  void TearDown() override {
    EXPECT_THAT(gdax_.Problems(), IsEmpty());
    EXPECT_THAT(pushover_.Requests(), IsEmpty());
  }

  // Runs "dipharvester <args>" under a terminal and types `typed` at its prompts.
  testsupport::ChildResult Run(const std::vector<std::string>& args,
                               const std::vector<std::string>& typed = {}) {
    testsupport::ChildOptions options;
    options.args = args;
    options.terminal = true;
    options.typed = typed;
    options.timeout = std::chrono::seconds(20);
    options.env = {{"DIPHARVESTER_GDAX_REST", gdax_.BaseUrl()},
                   {"DIPHARVESTER_PUSHOVER_API", pushover_.BaseUrl()},
                   {"DIPHARVESTER_CA_FILE", testsupport::TestCertificates().caFile}};
    testsupport::ChildResult r = testsupport::RunChild(testsupport::BotProgram(), options);
    // These are EXPECTs because a function that returns a value cannot hold an ASSERT. It also
    // means that the output of a run that hung or crashed is still searched for secrets.
    EXPECT_FALSE(r.timedOut) << "dipharvester did not end:\n" << r.err;
    EXPECT_EQ(r.signal, 0) << "dipharvester was ended by a signal:\n" << r.err;
    // Secrets() is called only after the child has ended, so that the signatures made during this
    // very run are searched for as well.
    for (const std::string& secret : Secrets()) {
      EXPECT_THAT(r.out, Not(HasSubstr(secret))) << "on standard output";
      EXPECT_THAT(r.err, Not(HasSubstr(secret))) << "on standard error";
      EXPECT_THAT(r.terminal, Not(HasSubstr(secret))) << "on the terminal";
    }
    return r;
  }

  // What the user types, and every signature made with it.
  std::vector<std::string> Secrets() const {
    std::vector<std::string> secrets{kSecret, kKey, kPassphrase};
    for (const auto& request : gdax_.Server().Requests()) {
      // Only requests sent with the typed key count. An empty signature from a public request must
      // not get into the list: every text contains the empty text, so the leak checks in Run()
      // would fail each time.
      if (request.Header("CB-ACCESS-KEY") == kKey) {
        secrets.push_back(request.Header("CB-ACCESS-SIGN"));
      }
    }
    return secrets;
  }

  static std::vector<std::string> Credentials() { return {kSecret, kKey, kPassphrase}; }

  // The keys that the requests `request` ("GET /products") were sent with, in order.
  std::vector<std::string> KeysOf(const std::string& request) const {
    std::vector<std::string> keys;
    for (const auto& call : gdax_.Calls()) {
      // The target must match exactly, query included. A request sent without a key adds "", so
      // ElementsAre("") means one request, unsigned, while an empty result means that no such
      // request came.
      if (call.method + " " + call.target == request) keys.push_back(call.key);
    }
    return keys;
  }

  // Mutable so that the const helpers Secrets() and KeysOf() can also call members of the fake
  // that are not const.
  mutable FakeGdaxRest gdax_;
  testsupport::FakePushover pushover_;
};

TEST_F(GdaxCommands, MarketsListsTheProductsWithoutAsking) {
  const auto r = Run({"markets", "--exchange=GDAX"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, R"([{"name":"BTC-EUR"},{"name":"ETH-EUR"},{"name":"LTC-EUR"},)"
                   R"({"name":"ETH-BTC"},{"name":"LTC-BTC"},{"name":"BTC-USD"}])"
                   "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  EXPECT_THAT(KeysOf("GET /products"), ElementsAre(""));
}

TEST_F(GdaxCommands, BookShowsTheAggregatedLevelThreeBook) {
  // The exchange is spelled in lower case here and in capitals in the other tests, so both
  // spellings are covered.
  const auto r = Run({"book", "--exchange=gdax", "--market=BTC-EUR", "--agg=10"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Levels are ordered by size, not price: 4800 with size 8 comes before 6700 with size 5. The 3
  // at 6850 is the sum of the 1.5 at 6852.10 and the 1.5 at 6848.00, both brought to the nearest
  // step of 10. Without --side the bids are shown.
  EXPECT_EQ(r.out, R"([{"price":7100,"size":10},{"price":4800,"size":8},{"price":6700,"size":5},)"
                   R"({"price":6850,"size":3},{"price":6500,"size":2},{"price":6300,"size":1},)"
                   R"({"price":6100,"size":0.5}])"
                   "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  EXPECT_THAT(KeysOf("GET /products/BTC-EUR/book?level=3"), ElementsAre(""));
}

TEST_F(GdaxCommands, BuyInTestModePrintsTheLadderAndNeitherAsksNorPlaces) {
  const auto r =
      Run({"buy", "--exchange=GDAX", "--market=BTC-EUR", "--agg=10", "--size=0.05", "--test"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kLadder);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  // Looking at the method rules out cancelling (DELETE) as well as placing (POST).
  for (const auto& call : gdax_.Calls()) EXPECT_EQ(call.method, "GET") << call.target;
}

TEST_F(GdaxCommands, BuyCancelsAndPlacesTheLadderWithTheTypedCredentials) {
  // The three open buys meet the ladder 6700, 6850, 6500, 6300 in different ways. The one at 6850
  // already stands at a wall and stays; the one at 6600 has the run's own size of 0.05 but no
  // wall, so it is cancelled; the one at 6400 has no wall either, but its size of 1 differs from
  // the run's and it is left alone.
  const std::string kept = gdax_.AddOrder("BTC-EUR", "buy", "6850.00000000", "0.05000000");
  const std::string smaller = gdax_.AddOrder("BTC-EUR", "buy", "6600.00000000", "0.05000000");
  const std::string larger = gdax_.AddOrder("BTC-EUR", "buy", "6400.00000000", "1.00000000");
  auto typed = Credentials();
  typed.push_back("");  // no Pushover application key: no notices
  const auto r =
      Run({"buy", "--exchange=GDAX", "--market=BTC-EUR", "--agg=10", "--size=0.05"}, typed);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kLadder);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, HasSubstr("Please enter your GDAX passphrase: "));
  EXPECT_THAT(KeysOf("DELETE /orders/" + smaller), ElementsAre(kKey));
  std::vector<std::string> placed;
  for (const auto& call : gdax_.Calls()) {
    if (call.method == "POST") placed.push_back(call.body);
  }
  // Four walls less the one at 6850, which already has its order, leave three to place. They go
  // out in the ladder's order, so the first is 6700 and the last 6300.
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_THAT(placed[0],
              HasSubstr(R"("size":"0.05","side":"buy","product_id":"BTC-EUR","price":"6700")"));
  EXPECT_THAT(placed[2], HasSubstr(R"("price":"6300")"));
  std::vector<std::string> open;
  for (const auto& order : gdax_.OpenOrders()) open.push_back(order.id);
  // Three seeded orders, less one cancelled, plus three placed make five. The seeded ones come
  // first in the list, which is why the survivors are at 0 and 1.
  ASSERT_EQ(open.size(), 5u);
  EXPECT_EQ(open[0], kept);
  EXPECT_EQ(open[1], larger);
}

TEST_F(GdaxCommands, OrderPlacesOneSignedOrderAndPrintsGdaxRecord) {
  const auto r = Run({"order", "--exchange=GDAX", "--side=sell", "--market=BTC-EUR", "--size=0.125",
                      "--price=6500", "--multiplier=1.05"},
                     Credentials());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto orders = gdax_.Orders();
  ASSERT_EQ(orders.size(), 1u);
  // 6500 × 1.05 = 6825. The fake keeps the price with eight decimals, whereas the record the
  // program prints shows it without trailing zeros.
  EXPECT_EQ(orders[0].price, "6825.00000000");
  EXPECT_EQ(r.out, R"({"type":"limit","size":"0.125","side":"sell","product_id":"BTC-EUR",)"
                   R"("stp":"dc","price":"6825","time_in_force":"GTC","id":")" +
                       orders[0].id +
                       R"(","status":"pending","created_at":"2016-12-08T20:02:28.53864Z"})"
                       "\n");
  EXPECT_THAT(KeysOf("POST /orders"), ElementsAre(kKey));
}

TEST_F(GdaxCommands, ProfitsReadsTheFillsOfEveryMarket) {
  // The sell earns 0.5 × (7350 − 7000) = 175 EUR. The buy adds no entry of its own to the output.
  gdax_.Fill(gdax_.AddOrder("BTC-EUR", "buy", "7000.00", "0.5"));
  gdax_.Fill(gdax_.AddOrder("BTC-EUR", "sell", "7350.00", "0.5"));
  const auto r = Run({"profits", "--exchange=GDAX"}, Credentials());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, R"([{"market":"BTC-EUR","profit":175,"currency":"EUR"}])"
                   "\n");
  // ETH-BTC has no fills and is absent from the output, yet its history must have been asked for,
  // once and with the key.
  EXPECT_THAT(KeysOf("GET /fills?product_id=ETH-BTC"), ElementsAre(kKey));
}

TEST_F(GdaxCommands, ASecretThatIsNotBase64EndsTheCommandBeforeAnyOrder) {
  // The asterisk is not in the Base64 alphabet, so this secret cannot be decoded into a signing
  // key.
  const auto r = Run(
      {"order", "--exchange=GDAX", "--side=buy", "--market=BTC-EUR", "--size=0.1", "--price=6500"},
      {"not*base64", kKey, kPassphrase});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("gdax: the API secret is not valid Base64"));
  // Run() searches for kSecret, not for this other text, so its absence from the error message has
  // to be checked here.
  EXPECT_THAT(r.err, Not(HasSubstr("not*base64")));
  EXPECT_THAT(gdax_.Orders(), IsEmpty());
}

}  // namespace
