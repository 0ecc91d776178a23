// The real program's commands on CEX.IO, run as a user runs them: a child under a
// pseudo-terminal, the fake CEX.IO as the exchange, credentials typed at the prompts. Each run is
// checked for a clean end and for every secret staying off the output, the log and the terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "program/program_fixture.h"
#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_cexio.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the bot's market, book, buy, order and profits commands against a fake CEX.IO and compares
// the printed JSON with what the fake was given or now holds. The fixture loads pairs, one bid
// book and one ticker, and Run passes the fake's address to the child through the environment.
// State stays in the fake between runs of one test, so an order placed by one child can be filled
// and then counted by the next. This exchange takes a username as a third credential, and it is
// kept off the output like the key and the secret.
constexpr char kUser[] = "us3rNameX71";

// Bids whose 10-wide steps are 7100 (10), 6850 (3), 6700 (5), 6500 (2), 6300 (1) and 4800 (8).
constexpr char kBook[] =
    R"({"timestamp": 1513173506, "bids": [[7104.5, 10], [6852.1, 1.5], [6848, 1.5],)"
    R"( [6703, 5], [6500, 2], [6296, 1], [4800, 8]], "asks": [[7100.37, 0.25]],)"
    R"( "pair": "BTC:EUR", "id": 158217212, "sell_total": "1299.73578729",)"
    R"( "buy_total": "10006393.37"})";

class CexIoCommands : public ::testing::Test {
 protected:
  CexIoCommands() : cex({e2e::kKey, e2e::kSecret, kUser}) {
    cex.SetPairs({{"BTC", "EUR"}, {"ETH", "BTC"}});
    // Prices go to the nearest multiple of --agg, up or down: 6852.1 and 6848 meet at 6850 with
    // 1.5 + 1.5 = 3, and 6296 becomes 6300. The fake names the pair with a slash, the command line
    // with a dash.
    cex.SetOrderBook("BTC/EUR", kBook);
    cex.SetTicker("BTC/EUR", "7000", "7500");
  }

  void TearDown() override { EXPECT_THAT(cex.Problems(), IsEmpty()); }

  testsupport::ChildResult Run(const std::vector<std::string>& args,
                               const std::vector<std::string>& typed = {}) {
    testsupport::ChildOptions options;
    options.args = args;
    options.terminal = true;
    options.typed = typed;
    options.timeout = std::chrono::seconds(20);
    options.env = {{"DIPHARVESTER_CEXIO_REST", cex.BaseUrl()}};
    testsupport::ChildResult r = testsupport::RunChild(testsupport::BotProgram(), options);
    EXPECT_FALSE(r.timedOut) << r.err;
    // A child ended by a signal fails here, whatever exit code the calling test expects.
    EXPECT_EQ(r.signal, 0) << r.err;
    std::vector<std::string> secrets{e2e::kKey, e2e::kSecret, kUser};
    for (const auto& call : cex.Calls()) {
      // Calls that carry no signature are skipped, since an empty string would be found in any
      // output.
      if (!call.Value("signature").empty()) secrets.push_back(call.Value("signature"));
    }
    for (const std::string& secret : secrets) {
      EXPECT_THAT(r.out + r.err + r.terminal, Not(HasSubstr(secret)));
    }
    return r;
  }

  // The order matters: the answers are typed one after another as the prompts appear, key and
  // secret first and the username last.
  static std::vector<std::string> Credentials() { return {e2e::kKey, e2e::kSecret, kUser}; }

  testsupport::FakeCexIo cex;
};

TEST_F(CexIoCommands, MarketsAndBookReadThePublicData) {
  auto markets = Run({"markets", "--exchange=cexio"});
  EXPECT_EQ(markets.exitCode, 0) << markets.err;
  EXPECT_EQ(markets.out, R"([{"name":"BTC-EUR"},{"name":"ETH-BTC"}])"
                         "\n");
  // The exchange name is accepted in any mix of case. The steps come out by size, largest first,
  // not by price.
  auto book = Run({"book", "--exchange=CexIo", "--market=BTC-EUR", "--agg=10"});
  EXPECT_EQ(book.exitCode, 0) << book.err;
  EXPECT_EQ(book.out,
            R"([{"price":7100,"size":10},{"price":4800,"size":8},{"price":6700,"size":5},)"
            R"({"price":6850,"size":3},{"price":6500,"size":2},{"price":6300,"size":1}])"
            "\n");
  EXPECT_THAT(book.terminal, Not(HasSubstr("Please enter your")));
  // The first entry is from the markets run. The book run is a new process, so it fetches the
  // pairs again to check the market before it asks for the order book.
  EXPECT_THAT(cex.Paths(), ElementsAre("currency_limits", "currency_limits", "order_book/BTC/EUR"));
}

TEST_F(CexIoCommands, BuyInTestModeAndForReal) {
  const auto test =
      Run({"buy", "--exchange=cexio", "--market=BTC-EUR", "--agg=10", "--size=0.05", "--test"});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  // The ladder leaves out 7100 and 4800, the two largest steps of the book, and keeps the other
  // four in order of size.
  const std::string ladder =
      R"([{"price":6700,"size":5},{"price":6850,"size":3},{"price":6500,"size":2},)"
      R"({"price":6300,"size":1}])"
      "\n";
  EXPECT_EQ(test.out, ladder);
  EXPECT_THAT(cex.OpenOrders(), IsEmpty());

  auto typed = Credentials();
  typed.push_back("");  // no Pushover notices
  const auto real =
      Run({"buy", "--exchange=cexio", "--market=BTC-EUR", "--agg=10", "--size=0.05"}, typed);
  EXPECT_EQ(real.exitCode, 0) << real.err;
  EXPECT_EQ(real.out, ladder);
  EXPECT_THAT(real.terminal, HasSubstr("Please enter your CEX.IO username: "));
  std::vector<std::string> placed;
  for (const auto& order : cex.OpenOrders()) placed.push_back(order.type + " " + order.price);
  EXPECT_THAT(placed, ElementsAre("buy 6700", "buy 6850", "buy 6500", "buy 6300"));
}

TEST_F(CexIoCommands, OrderAndProfits) {
  // The multiplier is applied to the price before the order is sent: 7000 * 1.05 = 7350. Nothing
  // is filled yet, so pending equals amount.
  const auto order = Run({"order", "--exchange=cexio", "--side=sell", "--market=BTC-EUR",
                          "--size=0.5", "--price=7000", "--multiplier=1.05"},
                         Credentials());
  EXPECT_EQ(order.exitCode, 0) << order.err;
  ASSERT_EQ(cex.OpenOrders().size(), 1u);
  const std::string id = cex.OpenOrders()[0].id;
  EXPECT_EQ(order.out, R"({"id":")" + id +
                           R"(","type":"sell","price":"7350","amount":"0.5","pending":"0.5",)"
                           R"("symbol1":"","symbol2":""})"
                           "\n");
  // Once filled, the sale brings 0.5 * 7350 = 3675. Its cost is taken as 3675 / 1.05 = 3500, so
  // the profit is 175.
  cex.Fill(id);
  const auto profits = Run({"profits", "--exchange=cexio"}, Credentials());
  EXPECT_EQ(profits.exitCode, 0) << profits.err;
  EXPECT_EQ(profits.out, R"([{"market":"BTC-EUR","profit":175,"currency":"EUR"}])"
                         "\n");
}

TEST_F(CexIoCommands, BadRepliesEndInOneCleanErrorLine) {
  // This reply is valid JSON but has no asks, and the error must name the missing field and quote
  // the reply.
  cex.Override("order_book/BTC/EUR", testsupport::FakeCexIo::Raw(R"({"bids": [[7000, 1]]})"));
  const auto book = Run({"book", "--exchange=cexio", "--market=BTC-EUR", "--agg=10"});
  EXPECT_EQ(book.exitCode, 1);
  EXPECT_EQ(e2e::ErrorLineMessage(book.err, "book.cpp"),
            R"(json: order book: "asks" is missing: {"bids": [[7000, 1]]})");
  // Without this the broken order book would still be served, and the buy could stop there instead
  // of at the ticker.
  cex.ClearOverrides();
  cex.Override("ticker/BTC/EUR", testsupport::FakeCexIo::ErrorReply("Rate limit exceeded"));
  const auto buy =
      Run({"buy", "--exchange=cexio", "--market=BTC-EUR", "--agg=10", "--size=0.05", "--test"});
  EXPECT_EQ(buy.exitCode, 1);
  EXPECT_THAT(buy.err, HasSubstr("Rate limit exceeded"));
  // The ticker still answers with an error, but the book command does not read it. The failure
  // comes from the name, which lacks its dash.
  const auto market = Run({"book", "--exchange=cexio", "--market=BTCEUR", "--agg=10"});
  EXPECT_EQ(market.exitCode, 1);
  EXPECT_THAT(market.err, HasSubstr("market BTCEUR does not exist"));
}

}  // namespace
