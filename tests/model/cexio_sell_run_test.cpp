// The program's `sell` for CEX.IO run as a user runs it: credentials typed into a
// pseudo-terminal, the fake CEX.IO as the exchange, a one-second poll, and an interrupt or a
// termination signal to end it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_cexio.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::FakeCexIo;
using testsupport::Stream;

class CexIoSellRunTest : public testing::TestWithParam<int> {};

TEST_P(CexIoSellRunTest, AnswersAFillAndEndsByTheSignal) {
  FakeCexIo cex({"KEY", "SECRET", "up123"});
  const std::string buy = cex.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");

  testsupport::ChildOptions options;
  options.args = {"sell", "--exchange=cexio", "--notify=0"};
  options.env = {{"DIPHARVESTER_CEXIO_REST", cex.BaseUrl()}, {"DIPHARVESTER_POLL_SECONDS", "1"}};
  options.terminal = true;
  options.timeout = std::chrono::seconds(30);
  testsupport::Child child(testsupport::BotProgram(), options);
  // The three credentials, then an empty Pushover application key: no notices, no user key.
  const std::vector<std::string> typed{"KEY", "SECRET", "up123", ""};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    ASSERT_TRUE(child.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1));
    ASSERT_TRUE(child.WaitForEchoOff());
    child.Type(typed[i] + "\n");
  }
  ASSERT_TRUE(child.WaitFor(Stream::Out, "Listening to CEX.IO...\n"));
  cex.Fill(buy);
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[FILLED...] "));
  // The sell order shows up as opened at the next pass.
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[OPEN.....] "));
  child.Signal(GetParam());
  const testsupport::ChildResult result = child.Wait();

  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, GetParam());
  EXPECT_THAT(result.out, EndsWith("\n"));
  const auto terminal = result.terminal;
  EXPECT_THAT(terminal, HasSubstr("Please enter your CEX.IO username: "));
  EXPECT_THAT(terminal, testing::Not(HasSubstr("SECRET")));
  const auto open = cex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].type, "sell");
  EXPECT_EQ(open[0].price, "7350");
  EXPECT_EQ(open[0].amount, "0.50000000");
  EXPECT_THAT(cex.Problems(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CexIoSellRunTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT ? std::string("Interrupt")
                                                       : std::string("Terminate");
                         });

}  // namespace
