// The commands of the real program on --exchange=bittrex against the fake Bittrex, as a new user
// runs them: what each prints, what it asks for, and that no typed secret or signature shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_bittrex.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeBittrex;

// Runs the bot as a child process under a pseudo-terminal and checks what it prints together with
// the orders it leaves at a fake exchange. The fixture gives each test its own fake, filled with
// one ticker and one bid book, and hands the child the fake's address through the environment. Run
// starts the child, types the credentials and looks for leaked secrets before it returns the
// result. TearDown then fails the test if the fake noted a problem.
constexpr char kKey[] = "k3yBx7e2eQ";
constexpr char kSecret[] = "s3cretBx9e2eW";

class BittrexCommands : public ::testing::Test {
 protected:
  BittrexCommands() : bittrex({kKey, kSecret}) {
    bittrex.SetTicker("BTC-LTC", "0.0125", "0.0130");
    // With --agg=0.001 the bids 0.0124, 0.0121 and 0.0118 all round to 0.012, whose size becomes 5
    // + 2 + 1 = 8, while 0.01 keeps its 3. The ladders expected below rest on these numbers.
    bittrex.SetOrderBook(
        "BTC-LTC", "buy",
        R"([{"Quantity": 5.0, "Rate": 0.01240}, {"Quantity": 2.0, "Rate": 0.01210},)"
        R"( {"Quantity": 1.0, "Rate": 0.01180}, {"Quantity": 3.0, "Rate": 0.01000}])");
  }
  void TearDown() override { EXPECT_THAT(bittrex.Problems(), IsEmpty()); }

  testsupport::ChildResult Run(const std::vector<std::string>& args,
                               const std::vector<std::string>& typed = {}) {
    testsupport::ChildOptions options;
    options.args = args;
    options.terminal = true;
    options.typed = typed;
    options.timeout = std::chrono::seconds(20);
    // DIPHARVESTER_API is not named here, so the child helper sets it to 2018 and these runs speak
    // that generation.
    options.env = {{"DIPHARVESTER_BITTREX_REST", bittrex.BaseUrl()}};
    testsupport::ChildResult r = testsupport::RunChild(testsupport::BotProgram(), options);
    EXPECT_FALSE(r.timedOut) << r.err;
    std::vector<std::string> secrets{kKey, kSecret};
    // Signatures are known only after the run, so they are taken from the calls the fake received.
    // An empty one must be left out: every string contains the empty string, so the check below
    // would fail.
    for (const auto& call : bittrex.Calls()) {
      if (!call.apisign.empty()) secrets.push_back(call.apisign);
    }
    for (const std::string& secret : secrets) {
      EXPECT_THAT(r.out + r.err + r.terminal, Not(HasSubstr(secret)));
    }
    return r;
  }

  FakeBittrex bittrex;
};

TEST_F(BittrexCommands, MarketsAndBookReadPublicData) {
  auto r = Run({"markets", "--exchange=bittrex"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            R"([{"name":"BTC-LTC"},{"name":"BTC-ETH"},{"name":"USDT-BTC"},{"name":"BTC-XVG"}])"
            "\n");
  r = Run({"book", "--exchange=bittrex", "--market=BTC-LTC", "--agg=0.001"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, R"([{"price":0.012,"size":8},{"price":0.01,"size":3}])"
                   "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  // Market names are matched with their case, so the listed name in lower case is refused.
  r = Run({"book", "--exchange=bittrex", "--market=btc-ltc", "--agg=0.001"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("market btc-ltc does not exist"));
}

TEST_F(BittrexCommands, OrderPlacesWithTheTypedKeysAndPrintsTheDetail) {
  const auto r = Run({"order", "--exchange=bittrex", "--side=buy", "--market=BTC-LTC", "--size=1.5",
                      "--price=0.0123"},
                     {kKey, kSecret});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.terminal, HasSubstr("Please enter your API key: "));
  EXPECT_THAT(r.terminal, HasSubstr("Please enter your API secret: "));
  // The fake holds the uuid of the new order, so the order is read back first and its uuid is then
  // looked for in the output.
  const auto open = bittrex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].quantity, "1.50000000");
  EXPECT_EQ(open[0].limit, "0.01230000");
  EXPECT_THAT(r.out, HasSubstr(R"("OrderUuid":")" + open[0].uuid +
                               R"(","Exchange":"BTC-LTC",)"
                               R"("Type":"LIMIT_BUY")"));
}

TEST_F(BittrexCommands, BuyPlacesTheLadderAndTestModeOnlyShowsIt) {
  auto r =
      Run({"buy", "--exchange=bittrex", "--market=BTC-LTC", "--agg=0.001", "--size=0.5", "--test"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string ladder = R"([{"price":0.012,"size":8},{"price":0.01,"size":3}])"
                             "\n";
  EXPECT_EQ(r.out, ladder);
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  EXPECT_THAT(bittrex.OpenOrders(), IsEmpty());

  // The empty third answer declines the notices. The printed sizes are still the volume of the
  // bids, whereas each order is placed for --size.
  r = Run({"buy", "--exchange=bittrex", "--market=BTC-LTC", "--agg=0.001", "--size=0.5"},
          {kKey, kSecret, ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, ladder);
  std::vector<std::string> placed;
  for (const auto& order : bittrex.OpenOrders())
    placed.push_back(order.quantity + " at " + order.limit);
  EXPECT_THAT(placed, ElementsAre("0.50000000 at 0.01200000", "0.50000000 at 0.01000000"));
}

TEST_F(BittrexCommands, ProfitsCountTheSells) {
  // The sale brings 2 * 0.0105 = 0.021 and its cost is taken as 0.021 / 1.05 = 0.02, which leaves
  // 0.001. The closed buy must add nothing.
  bittrex.AddClosedOrder("BTC-LTC", "LIMIT_SELL", "2.00000000", "0.01050000");
  bittrex.AddClosedOrder("BTC-LTC", "LIMIT_BUY", "2.00000000", "0.01000000");
  const auto r = Run({"profits", "--exchange=bittrex"}, {kKey, kSecret});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // 2 sold at 0.0105, bought at 0.0105 / 1.05.
  EXPECT_EQ(r.out, R"([{"market":"BTC-LTC","profit":0.001,"currency":"BTC"}])"
                   "\n");
}

}  // namespace
