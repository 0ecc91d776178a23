// The program's `sell` on each polling exchange run as a user runs it: credentials typed into a
// pseudo-terminal, the exchange's fake as the exchange, a one-second poll, and a signal to end it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_bitstamp.h"
#include "support/fake_bittrex.h"
#include "support/fake_cexio.h"
#include "support/fake_cexio_current.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::Stream;

// What the user types: distinctive texts, so that a leak cannot hide behind a common word.
constexpr char kKey[] = "k3yRun7Qz";
constexpr char kSecret[] = "s3cretRun9Wx";
constexpr char kLogin[] = "l0ginRun51";

// The sell order a fake holds, as its texts.
struct SellOrder {
  std::string type;
  std::string price;
  std::string amount;
};

// One exchange's fake as the runs use it.
class RunFake {
 public:
  virtual ~RunFake() = default;
  virtual std::string BaseUrl() const = 0;
  // Adds an open buy of the market the runs trade in; returns its id.
  virtual std::string AddBuy() = 0;
  virtual void Fill(const std::string& id) = 0;
  virtual std::vector<SellOrder> OpenOrders() const = 0;
  // Every signature the fake received.
  virtual std::vector<std::string> Signatures() const = 0;
  virtual std::vector<std::string> Problems() const = 0;
};

// A RunFake on a fake of type `Fake`, made with the user's credentials.
template <class Fake>
class RunOn : public RunFake {
 public:
  explicit RunOn(typename Fake::Credentials credentials) : fake(std::move(credentials)) {}
  std::string BaseUrl() const override { return fake.BaseUrl(); }
  void Fill(const std::string& id) override { fake.Fill(id); }
  std::vector<std::string> Signatures() const override {
    std::vector<std::string> signatures;
    for (const auto& call : fake.Calls()) {
      if constexpr (requires { call.apisign; }) {
        signatures.push_back(call.apisign);
      } else if constexpr (std::is_same_v<Fake, testsupport::FakeCurrentCexIo>) {
        for (const auto& [name, value] : call.headers) {
          if (name == "X-AGGR-SIGNATURE") signatures.push_back(value);
        }
      } else {
        signatures.push_back(call.Value("signature"));
      }
    }
    return signatures;
  }
  std::vector<std::string> Problems() const override { return fake.Problems(); }

  Fake fake;
};

class BitstampRun : public RunOn<testsupport::FakeBitstamp> {
 public:
  BitstampRun() : RunOn({kKey, kSecret, kLogin}) {}
  std::string AddBuy() override { return fake.AddOpenOrder("btceur", 0, "7000.00", "0.50000000"); }
  std::vector<SellOrder> OpenOrders() const override {
    std::vector<SellOrder> orders;
    for (const auto& o : fake.OpenOrders()) orders.push_back({std::to_string(o.type), o.price, o.amount});
    return orders;
  }
};

class CexIoRun : public RunOn<testsupport::FakeCexIo> {
 public:
  CexIoRun() : RunOn({kKey, kSecret, kLogin}) {}
  std::string AddBuy() override { return fake.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000"); }
  std::vector<SellOrder> OpenOrders() const override {
    std::vector<SellOrder> orders;
    for (const auto& o : fake.OpenOrders()) orders.push_back({o.type, o.price, o.amount});
    return orders;
  }
};

// Today's CEX.IO, on the machine's clock as the program is; the third answer is the sub-account.
class CexIoCurrentRun : public RunOn<testsupport::FakeCurrentCexIo> {
 public:
  CexIoCurrentRun() : RunOn({kKey, kSecret}) { fake.FollowTheMachineClock(); }
  std::string AddBuy() override { return fake.AddOpenOrder("BTC-EUR", "BUY", "7000.0", "0.50000000"); }
  std::vector<SellOrder> OpenOrders() const override {
    std::vector<SellOrder> orders;
    for (const auto& o : fake.OpenOrders()) orders.push_back({o.side, o.price, o.requested});
    return orders;
  }
};

class BittrexRun : public RunOn<testsupport::FakeBittrex> {
 public:
  BittrexRun() : RunOn({kKey, kSecret}) {}
  std::string AddBuy() override {
    return fake.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.50000000", "0.01230000");
  }
  std::vector<SellOrder> OpenOrders() const override {
    std::vector<SellOrder> orders;
    for (const auto& o : fake.OpenOrders()) orders.push_back({o.type, o.limit, o.quantity});
    return orders;
  }
};

// One polling exchange: how the program is pointed at it, what it asks, and the sell it owes.
struct Exchange {
  const char* name;
  const char* option;        // --exchange=<option>
  const char* restVariable;  // the environment variable of its API address
  const char* api;           // the generation of the protocols, DIPHARVESTER_API
  std::vector<std::string> typed;  // at the credential prompts, in order
  const char* lastPrompt;          // the last credential prompt, as the terminal shows it
  const char* listening;           // the line that says the loop has started
  SellOrder sell;                  // the sell that answers the fill of AddBuy()'s order
  std::function<std::unique_ptr<RunFake>()> fake;
};

const Exchange kExchanges[] = {
    {"Bitstamp", "bitstamp", "DIPHARVESTER_BITSTAMP_REST", "2018", {kKey, kSecret, kLogin},
     "Please enter your Bitstamp customer ID: ", "Listening to Bitstamp...\n", {"1", "7350", "0.5"},
     [] { return std::make_unique<BitstampRun>(); }},
    {"CexIo", "cexio", "DIPHARVESTER_CEXIO_REST", "2018", {kKey, kSecret, kLogin},
     "Please enter your CEX.IO username: ", "Listening to CEX.IO...\n",
     {"sell", "7350", "0.50000000"}, [] { return std::make_unique<CexIoRun>(); }},
    {"CexIoCurrent", "cexio", "DIPHARVESTER_CEXIO_REST", "current", {kKey, kSecret, kLogin},
     "Please enter your CEX.IO sub-account: ", "Listening to CEX.IO...\n",
     {"SELL", "7350", "0.5"}, [] { return std::make_unique<CexIoCurrentRun>(); }},
    {"Bittrex", "bittrex", "DIPHARVESTER_BITTREX_REST", "2018", {kKey, kSecret},
     "Please enter your API secret: ", "Listening to Bittrex...\n",
     {"LIMIT_SELL", "0.01291500", "1.50000000"}, [] { return std::make_unique<BittrexRun>(); }},
};

// `sell` with the exchange's credentials typed and no notices, listening.
class ListeningSell {
 public:
  ListeningSell(const Exchange& exchange, const RunFake& fake)
      : child_(testsupport::BotProgram(), Options(exchange, fake)) {
    // The credentials, then an empty Pushover application key: no notices, no user key.
    std::vector<std::string> typed = exchange.typed;
    typed.push_back("");
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (!child_.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1) ||
          !child_.WaitForEchoOff()) {
        return;
      }
      child_.Type(typed[i] + "\n");
    }
    listening_ = child_.WaitFor(Stream::Out, exchange.listening);
  }

  bool Listening() const { return listening_; }
  testsupport::Child& Child() { return child_; }

 private:
  static testsupport::ChildOptions Options(const Exchange& exchange, const RunFake& fake) {
    testsupport::ChildOptions options;
    options.args = {"sell", std::string("--exchange=") + exchange.option, "--notify=0"};
    options.env = {{exchange.restVariable, fake.BaseUrl()},
                   {"DIPHARVESTER_POLL_SECONDS", "1"},
                   {"DIPHARVESTER_API", exchange.api}};
    options.terminal = true;
    options.timeout = std::chrono::seconds(30);
    return options;
  }

  testsupport::Child child_;
  bool listening_ = false;
};

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "Interrupt";
    case SIGTERM:
      return "Terminate";
    default:
      return "HangUp";
  }
}

// The one sell order left open answers the fill; no secret reached the output, the log or the
// terminal; every request was well-formed and signed.
void ExpectAnsweredOnce(const Exchange& exchange, const RunFake& fake,
                        const testsupport::ChildResult& result) {
  const auto open = fake.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].type, exchange.sell.type);
  EXPECT_EQ(open[0].price, exchange.sell.price);
  EXPECT_EQ(open[0].amount, exchange.sell.amount);
  std::vector<std::string> secrets = exchange.typed;
  for (const std::string& signature : fake.Signatures()) {
    if (!signature.empty()) secrets.push_back(signature);
  }
  for (const std::string& secret : secrets) {
    EXPECT_THAT(result.out + result.err + result.terminal, Not(HasSubstr(secret)));
  }
  EXPECT_THAT(fake.Problems(), IsEmpty());
}

// Whether the reader of the program's output stays, or goes away as `sell | tee log` does when the
// tee is closed.
enum class Reader { Stays, GoesAway };

class SellRun : public testing::TestWithParam<std::tuple<Exchange, int, Reader>> {};

// The fill is answered and the program ends by the signal; without a reader of its output, the
// event lines go to the log and the passes go on all the same.
TEST_P(SellRun, AnswersAFillAndEndsByTheSignal) {
  const auto& [exchange, signal, reader] = GetParam();
  const auto fake = exchange.fake();
  const std::string buy = fake->AddBuy();
  ListeningSell sell(exchange, *fake);
  ASSERT_TRUE(sell.Listening());
  testsupport::Child& child = sell.Child();
  const bool gone = reader == Reader::GoesAway;
  if (gone) child.CloseOutput();
  const Stream lines = gone ? Stream::Err : Stream::Out;
  const std::string prefix = gone ? "output: cannot write: " : "";
  fake->Fill(buy);
  ASSERT_TRUE(child.WaitFor(lines, prefix + "[FILLED...] "));
  // The sell order shows up as opened at the next pass.
  ASSERT_TRUE(child.WaitFor(lines, prefix + "[OPEN.....] "));
  child.Signal(signal);
  const testsupport::ChildResult result = child.Wait();

  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, signal);
  if (!gone) {
    EXPECT_THAT(result.out, EndsWith("\n"));
  }
  EXPECT_THAT(result.terminal, HasSubstr(exchange.lastPrompt));
  ExpectAnsweredOnce(exchange, *fake, result);
}

INSTANTIATE_TEST_SUITE_P(
    ExchangesSignalsAndReaders, SellRun,
    testing::Combine(testing::ValuesIn(kExchanges), testing::Values(SIGINT, SIGTERM, SIGHUP),
                     testing::Values(Reader::Stays, Reader::GoesAway)),
    [](const testing::TestParamInfo<std::tuple<Exchange, int, Reader>>& info) {
      return std::string(std::get<0>(info.param).name) + SignalName(std::get<1>(info.param)) +
             (std::get<2>(info.param) == Reader::Stays ? "" : "WithoutReader");
    });

// A signal that comes while a pass waits for the exchange ends the program once that pass is
// done, and no later pass begins.
TEST(SellRunMidPass, HangUpInTheMiddleOfAPassEndsItAfterThePass) {
  BitstampRun run;
  testsupport::FakeBitstamp& bitstamp = run.fake;
  ListeningSell sell(kExchanges[0], run);
  ASSERT_TRUE(sell.Listening());
  testsupport::Child& child = sell.Child();
  // The next pass stops at its first request: once the fake holds it, the loop is mid-pass.
  bitstamp.HoldOnce("/open_orders/all/");
  ASSERT_TRUE(bitstamp.WaitUntilHeld(std::chrono::seconds(10)));
  const std::size_t before = bitstamp.Paths().size();
  // kill() leaves the signal pending in the child before it returns, and the child runs its
  // handler before it can read anything more: the signal is handled before the answer, which
  // only comes after it.
  child.Signal(SIGHUP);
  bitstamp.Release();
  const testsupport::ChildResult result = child.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGHUP);
  // The pass went on to the history after the held request, and no other pass began.
  const auto paths = bitstamp.Paths();
  ASSERT_GT(paths.size(), before + 1);
  EXPECT_EQ(paths[before], "/open_orders/all/");
  EXPECT_THAT(paths.back(), testing::StartsWith("/user_transactions/"));
  EXPECT_EQ(std::count(paths.begin() + static_cast<std::ptrdiff_t>(before), paths.end(),
                       "/open_orders/all/"),
            1);
  EXPECT_THAT(bitstamp.Problems(), IsEmpty());
}

}  // namespace
