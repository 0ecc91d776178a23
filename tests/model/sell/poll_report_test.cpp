/*
 * Checks how model::PollReporter turns the events of a polling loop into printed lines, logged
 * errors and notices. Each test gives the reporter a string stream and a recording notifier, feeds
 * it events and compares what arrived. The level passed to the constructor governs only the
 * notices, so the printed lines stay the same at each level tested. Errors go to stderr and not to
 * the stream, which is why some tests capture stderr around the calls.
 */
#include "model/sell/poll_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/sell/fake_poll_part.h"
#include "support/text_lines.h"

namespace {

using fake::Fill;
using fake::Order;
using model::OrderSide;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

// Every kind of event once, in a fixed order.
void EveryEvent(model::PollReporter& report, bool needsSide) {
  report.Started();
  report.Opened(Order("1", OrderSide::Buy, "btceur", 1, 6000));
  report.Opened(Order("2", OrderSide::Sell, "btceur", 1, 8000));
  report.Opened(Order("3", OrderSide::None, "btceur", 1, 8000));
  report.Cancelled(Order("4", OrderSide::Buy, "btceur", 1, 6000));
  report.Cancelled(Order("5", OrderSide::None, "btceur", 1, 6000));
  report.Filled(Fill("t6", "6", OrderSide::Buy, "btceur", 0.5, 7000), needsSide);
  report.Filled(Fill("t7", "7", OrderSide::None, "btceur", 0.25, 7000), needsSide);
  report.Error(net::Error{"nonce: invalid"});
}

// Nine events make eight lines, because the error goes to stderr. Orders and fills without a side
// are printed like the others, and a fill shows its own id, t6, not the 6 passed after it.
const char* const kLines[] = {
    "Listening to Fake...",        "[OPEN.....] {\"id\":\"1\"}",  "[OPEN.....] {\"id\":\"2\"}",
    "[OPEN.....] {\"id\":\"3\"}",  "[CANCELLED] {\"id\":\"4\"}",  "[CANCELLED] {\"id\":\"5\"}",
    "[FILLED...] {\"id\":\"t6\"}", "[FILLED...] {\"id\":\"t7\"}",
};

struct LevelCase {
  std::int64_t level;
  std::vector<std::string> titles;
};

class NoticesByLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(NoticesByLevel, SendsWhatTheLevelAllowsAndPrintsEveryLine) {
  std::ostringstream out;
  fake::RecordingNotifier notices;
  model::PollReporter report("Fake", GetParam().level, out, notices);
  testing::internal::CaptureStderr();
  EveryEvent(report, false);
  // Reading the capture also ends it. The error text must be logged at level 0 too, where no
  // notice goes out.
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("nonce: invalid\n"));
  EXPECT_THAT(notices.Titles(), ElementsAreArray(GetParam().titles));

  EXPECT_THAT(testsupport::Lines(out.str()), ElementsAreArray(kLines));
}

// Levels are not simply cumulative: 3 adds buy openings and cancellations to what 2 sends, while 7
// drops openings and cancellations but keeps fills. Orders 3 and 5, which have no side, give no
// notice at any of these levels. The fill without a side does, and its empty side leaves two
// spaces after "Done".
INSTANTIATE_TEST_SUITE_P(
    Levels, NoticesByLevel,
    testing::Values(LevelCase{0, {}}, LevelCase{1, {"Fake - ERROR"}},
                    LevelCase{2,
                              {"Fake - INFO", "Fake - Open Sell",
                               "Fake - Done Buy (Reason: Filled 0.500000 qty)",
                               "Fake - Done  (Reason: Filled 0.250000 qty)", "Fake - ERROR"}},
                    LevelCase{3,
                              {"Fake - INFO", "Fake - Open Buy", "Fake - Open Sell",
                               "Fake - Done Buy (Reason: Cancelled)",
                               "Fake - Done Buy (Reason: Filled 0.500000 qty)",
                               "Fake - Done  (Reason: Filled 0.250000 qty)", "Fake - ERROR"}},
                    LevelCase{7,
                              {"Fake - INFO", "Fake - Done Buy (Reason: Filled 0.500000 qty)",
                               "Fake - Done  (Reason: Filled 0.250000 qty)", "Fake - ERROR"}}),
    [](const testing::TestParamInfo<LevelCase>& info) {
      // gtest needs a unique name for each case, so a second case with the same level would clash.
      return "Level" + std::to_string(info.param.level);
    });

TEST(PollReporter, NoticesCarryTheTextAndTheRecord) {
  std::ostringstream out;
  fake::RecordingNotifier notices;
  model::PollReporter report("Fake", 3, out, notices);
  report.Started();
  report.Cancelled(Order("4", OrderSide::Sell, "btceur", 1, 6000));
  report.Error(net::Error{"nonce: invalid"});
  EXPECT_THAT(notices.sent,
              ElementsAre(fake::Notice{"Fake - INFO", "Listening to Fake..."},
                          fake::Notice{"Fake - Done Sell (Reason: Cancelled)", "{\"id\":\"4\"}"},
                          fake::Notice{"Fake - ERROR", "nonce: invalid"}));
}

TEST(PollReporter, FillWithoutSideGoesWithoutNoticeWhereTheExchangeSaysSo) {
  std::ostringstream out;
  fake::RecordingNotifier notices;
  model::PollReporter report("Fake", 2, out, notices);
  // With true as the last argument a fill without a side is printed but not notified; with false,
  // level 2 sends a notice for the same fill.
  report.Filled(Fill("t7", "7", OrderSide::None, "btceur", 0.25, 7000), true);
  EXPECT_EQ(out.str(), "[FILLED...] {\"id\":\"t7\"}\n");
  EXPECT_TRUE(notices.sent.empty());
}

TEST(PollReporter, FailedSendsAreLoggedForEventsOnly) {
  std::ostringstream out;
  fake::RecordingNotifier notices;
  notices.fail = true;
  model::PollReporter report("Fake", 3, out, notices);
  testing::internal::CaptureStderr();
  report.Started();
  report.Error(net::Error{"nonce: invalid"});
  // Ends the first capture, so the count below covers just the three order and fill events.
  const std::string quiet = testing::internal::GetCapturedStderr();
  EXPECT_THAT(quiet, Not(HasSubstr("Pushover")));

  testing::internal::CaptureStderr();
  report.Opened(Order("1", OrderSide::Buy, "btceur", 1, 6000));
  report.Cancelled(Order("1", OrderSide::Buy, "btceur", 1, 6000));
  report.Filled(Fill("t6", "6", OrderSide::Buy, "btceur", 0.5, 7000), false);
  const std::string log = testing::internal::GetCapturedStderr();
  std::size_t count = 0;
  // Searching on from at + 1 steps past the match just counted, so each failed send counts once.
  for (std::size_t at = log.find("missing argument: Pushover application key");
       at != std::string::npos; at = log.find("missing argument", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u);
  // The recorder keeps failed sends as well: two from the first part and three from the second.
  EXPECT_EQ(notices.sent.size(), 5u);
}

TEST(PollReporter, LogLinesCarryTheDateAndTime) {
  std::ostringstream out;
  fake::RecordingNotifier notices;
  model::PollReporter report("Fake", 0, out, notices);
  testing::internal::CaptureStderr();
  report.Error(net::Error{"nonce: invalid"});
  // MatchesRegex must match the whole text, so anything else written to stderr would fail the
  // test.
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                    "nonce: invalid\n"));
}

}  // namespace
