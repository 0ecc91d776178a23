// The program's `sell` for Bittrex run as a user runs it: credentials typed into a
// pseudo-terminal, the fake Bittrex as the exchange, a one-second poll, and an interrupt to end it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_bittrex.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::FakeBittrex;
using testsupport::Stream;

TEST(BittrexSellRun, AnswersAFillAndEndsByTheInterrupt) {
  FakeBittrex bittrex({"k3yBx7", "s3cretBx9"});
  const std::string buy = bittrex.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.50000000", "0.01230000");

  testsupport::ChildOptions options;
  options.args = {"sell", "--exchange=bittrex", "--notify=0"};
  options.env = {{"DIPHARVESTER_BITTREX_REST", bittrex.BaseUrl()},
                 {"DIPHARVESTER_POLL_SECONDS", "1"}};
  options.terminal = true;
  options.timeout = std::chrono::seconds(30);
  testsupport::Child child(testsupport::BotProgram(), options);
  // The two credentials, then an empty Pushover application key: no notices, no user key.
  const std::vector<std::string> typed{"k3yBx7", "s3cretBx9", ""};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    ASSERT_TRUE(child.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1));
    ASSERT_TRUE(child.WaitForEchoOff());
    child.Type(typed[i] + "\n");
  }
  ASSERT_TRUE(child.WaitFor(Stream::Out, "Listening to Bittrex...\n"));
  bittrex.Fill(buy);
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[FILLED...] "));
  ASSERT_TRUE(child.WaitFor(Stream::Out, "[OPEN.....] "));
  child.Signal(SIGINT);
  const testsupport::ChildResult result = child.Wait();

  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_THAT(result.terminal, HasSubstr("Please enter your API secret: "));
  std::vector<std::string> secrets{"k3yBx7", "s3cretBx9"};
  for (const auto& call : bittrex.Calls()) {
    if (!call.apisign.empty()) secrets.push_back(call.apisign);
  }
  for (const std::string& secret : secrets) {
    EXPECT_THAT(result.out + result.err + result.terminal, testing::Not(HasSubstr(secret)));
  }
  const auto open = bittrex.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].type, "LIMIT_SELL");
  EXPECT_EQ(open[0].limit, "0.01291500");
  EXPECT_EQ(open[0].quantity, "1.50000000");
  EXPECT_THAT(bittrex.Problems(), IsEmpty());
}

}  // namespace
