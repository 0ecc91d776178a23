// The program's `sell` for Bitstamp run as a user runs it: credentials typed into a
// pseudo-terminal, the fake Bitstamp as the exchange, a one-second poll, and an interrupt or a
// termination signal to end it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_bitstamp.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::FakeBitstamp;
using testsupport::Stream;

class SellRunTest : public testing::TestWithParam<int> {};

TEST_P(SellRunTest, AnswersAFillAndEndsByTheSignal) {
  FakeBitstamp bitstamp({"KEY", "SECRET", "123456"});
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");

  testsupport::ChildOptions options;
  options.args = {"sell", "--exchange=bitstamp", "--notify=0"};
  options.env = {{"DIPHARVESTER_BITSTAMP_REST", bitstamp.BaseUrl()},
                 {"DIPHARVESTER_POLL_SECONDS", "1"}};
  options.terminal = true;
  options.timeout = std::chrono::seconds(30);
  testsupport::Child child(testsupport::BotProgram(), options);
  // The three credentials, then an empty Pushover application key: no notices, no user key.
  const std::vector<std::string> typed{"KEY", "SECRET", "123456", ""};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    ASSERT_TRUE(child.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1));
    ASSERT_TRUE(child.WaitForEchoOff());
    child.Type(typed[i] + "\n");
  }
  ASSERT_TRUE(child.WaitFor(Stream::Out, "Listening to Bitstamp...\n"));
  bitstamp.Fill(buy);
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[FILLED...] "));
  // The sell order shows up as opened at the next pass.
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[OPEN.....] "));
  child.Signal(GetParam());
  const testsupport::ChildResult result = child.Wait();

  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, GetParam());
  EXPECT_THAT(result.out, EndsWith("\n"));
  const auto terminal = result.terminal;
  EXPECT_THAT(terminal, HasSubstr("Please enter your Bitstamp customer ID: "));
  EXPECT_THAT(terminal, testing::Not(HasSubstr("SECRET")));
  const auto open = bitstamp.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].type, 1);
  EXPECT_EQ(open[0].price, "7350");
  EXPECT_EQ(open[0].amount, "0.5");
  EXPECT_THAT(bitstamp.Problems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SellRunTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case SIGINT:
                               return std::string("Interrupt");
                             case SIGTERM:
                               return std::string("Terminate");
                             default:
                               return std::string("HangUp");
                           }
                         });

// `sell` for Bitstamp with its credentials typed and no notices, listening.
class ListeningSell {
 public:
  explicit ListeningSell(FakeBitstamp& bitstamp) : child_(testsupport::BotProgram(), Options(bitstamp)) {
    const std::vector<std::string> typed{"KEY", "SECRET", "123456", ""};
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (!child_.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1) ||
          !child_.WaitForEchoOff()) {
        return;
      }
      child_.Type(typed[i] + "\n");
    }
    listening_ = child_.WaitFor(Stream::Out, "Listening to Bitstamp...\n");
  }

  bool Listening() const { return listening_; }
  testsupport::Child& Child() { return child_; }

 private:
  static testsupport::ChildOptions Options(const FakeBitstamp& bitstamp) {
    testsupport::ChildOptions options;
    options.args = {"sell", "--exchange=bitstamp", "--notify=0"};
    options.env = {{"DIPHARVESTER_BITSTAMP_REST", bitstamp.BaseUrl()},
                   {"DIPHARVESTER_POLL_SECONDS", "1"}};
    options.terminal = true;
    options.timeout = std::chrono::seconds(30);
    return options;
  }

  testsupport::Child child_;
  bool listening_ = false;
};

TEST(SellRun, GoesOnWithItsPassesWhenTheReaderOfItsOutputGoesAway) {
  FakeBitstamp bitstamp({"KEY", "SECRET", "123456"});
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  ListeningSell sell(bitstamp);
  ASSERT_TRUE(sell.Listening());
  testsupport::Child& child = sell.Child();
  child.CloseOutput();  // `sell | tee log`, and the tee is closed
  bitstamp.Fill(buy);
  // The fill's line cannot be written: it goes to the log, and the sell order is placed; the
  // next pass still runs and logs the order it sees opened.
  ASSERT_TRUE(child.WaitFor(Stream::Err, "output: cannot write: [FILLED...] "));
  ASSERT_TRUE(child.WaitFor(Stream::Err, "output: cannot write: [OPEN.....] "));
  child.Signal(SIGTERM);
  const testsupport::ChildResult result = child.Wait();
  EXPECT_EQ(result.signal, SIGTERM);
  const auto open = bitstamp.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].type, 1);
  EXPECT_THAT(bitstamp.Problems(), IsEmpty());
}

TEST(SellRun, HangUpInTheMiddleOfAPassEndsItAfterThePass) {
  FakeBitstamp bitstamp({"KEY", "SECRET", "123456"});
  ListeningSell sell(bitstamp);
  ASSERT_TRUE(sell.Listening());
  testsupport::Child& child = sell.Child();
  // The next pass stops at its first request, the signal comes, and then the exchange answers.
  bitstamp.HoldOnce("/open_orders/all/");
  ASSERT_TRUE(bitstamp.WaitUntilHeld(std::chrono::seconds(10)));
  const std::size_t before = bitstamp.Paths().size();
  child.Signal(SIGHUP);
  // The signal is handled while the request waits; nothing tells the test when, so it gives the
  // child a moment before the answer comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  bitstamp.Release();
  const testsupport::ChildResult result = child.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGHUP);
  // The pass went on to the history after the held request.
  const auto paths = bitstamp.Paths();
  ASSERT_GT(paths.size(), before + 1);
  EXPECT_EQ(paths[before], "/open_orders/all/");
  EXPECT_THAT(paths.back(), testing::StartsWith("/user_transactions/"));
  EXPECT_THAT(bitstamp.Problems(), IsEmpty());
}

}  // namespace
