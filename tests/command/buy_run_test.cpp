// The buy command end to end against a mock exchange, and its repetition: test mode asks for
// nothing and places nothing, the live mode asks for the Pushover keys, and --repeat runs the
// ladder again on every tick of the clock; errors of a repetition are logged, pushed only to a
// typed user key, and never end the loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "command/buy.h"
#include "command/buy_every.h"
#include "command/command_fixture.h"
#include "notify/endpoint.h"
#include "support/fake_pushover.h"
#include "support/test_tls.h"

namespace {

using namespace std::chrono_literals;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::Return;
using testsupport::CommandFixture;

// With the options in `base` all four walls enter the ladder, so kLadder is this same book as JSON
// plus the line end.
const model::Book kWalls{{100, 5}, {90, 4}, {80, 3}, {70, 2}};
const std::string kLadder =
    R"([{"price":100,"size":5},{"price":90,"size":4},{"price":80,"size":3},{"price":70,"size":2}])"
    "\n";

// Thrown from inside the clock to stop the endless repetition: the test's only way out of it.
struct StopLoop {};

// The ON_CALL defaults let a whole ladder succeed without demanding any call. A test adds
// EXPECT_CALL where the number or arguments matter, and an expectation without its own action
// still answers with these defaults. An ON_CALL set later in a test takes precedence over the one
// here.
class BuyRun : public CommandFixture {
 protected:
  BuyRun() {
    // The client is only a string naming its kind, which lets a test read back with any_cast
    // whether the private or the public one reached the exchange.
    ON_CALL(mock, GetClient(_)).WillByDefault([](bool isPrivate) {
      return net::Result<model::Client>(std::string(isPrivate ? "private" : "public"));
    });
    ON_CALL(mock, GetPrec(_, _)).WillByDefault(Return(2));
    ON_CALL(mock, GetBook(_, _, _, _)).WillByDefault(Return(kWalls));
    ON_CALL(mock, GetTicker(_)).WillByDefault(Return(100));
    ON_CALL(mock, Get24hHigh(_)).WillByDefault(Return(110));
    ON_CALL(mock, GetMarkets())
        .WillByDefault(Return(
            std::vector<model::Market>{{"BTC-EUR", model::Currency::BTC, model::Currency::EUR}}));
  }

  const std::vector<std::string> base{"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=10",
                                      "--size=0.05"};
  std::vector<std::string> With(std::vector<std::string> more) const {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Expects three ladders, of which the second fails at the order book with a 502.
  void SecondOfThreeBooksFails() {
    // The count starts again on each call because one test may run the three ladders twice. The
    // newer GetBook expectation then takes the calls, while the older one has already had its
    // three.
    books_ = 0;
    EXPECT_CALL(mock, GetBook(_, _, _, _)).Times(3).WillRepeatedly([this](auto&&...) {
      // The counter goes 1, 2, 3, so the answers are the walls, the error and the walls again. The
      // third one is what proves that the loop went on after a failure.
      return ++books_ == 2 ? net::Result<model::Book>(net::Fail("bitstamp: http 502"))
                           : net::Result<model::Book>(kWalls);
    });
  }
  // Ends the repetition with StopLoop once the clock has slept `sleeps` times.
  void StopAfterSleeps(std::size_t sleeps) {
    // The command runs its first ladder before any sleep, and the exception leaves before the
    // ladder that would follow the last sleep. So 2 sleeps mean exactly 2 ladders, and 3 sleeps
    // mean 3.
    clock.OnWake([sleeps](std::size_t slept) {
      if (slept >= sleeps) throw StopLoop{};
    });
  }

 private:
  int books_ = 0;
};

TEST_F(BuyRun, TestModeAsksForNothingAndPlacesNothing) {
  // The counts of two here and below cover both passes of the loop: one public client and one
  // order book for each run.
  EXPECT_CALL(mock, GetClient(false)).Times(2);
  EXPECT_CALL(mock, GetClient(true)).Times(0);
  EXPECT_CALL(mock, GetBook(_, "BTC-EUR", model::BookSide::Bids, 10)).Times(2);
  EXPECT_CALL(mock, GetOpened(_, _)).Times(0);
  EXPECT_CALL(mock, GetClosed(_, _)).Times(0);
  EXPECT_CALL(mock, Buy(_, _, _, _)).Times(0);
  // --repeat is ignored in test mode, whatever its value.
  for (const char* repeat : {"--repeat=1", "--repeat=x"}) {
    // Giving --test turns test mode on even with the value false, as the expectations above show.
    // The value x for --repeat must not cause an error either, since it is not used in this mode.
    EXPECT_EQ(Run<command::BuyCommand>("buy", With({"--test=false", repeat})), 0);
  }
  EXPECT_EQ(out.str(), kLadder + kLadder);
  EXPECT_THAT(prompted, ::testing::IsEmpty());
  EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(BuyRun, LiveModeAsksForTheKeysAndPlacesTheLadder) {
  // The dip 010 is octal 8: with a high of 104 walls up to 95.68 qualify (decimal 10: 93.6).
  ON_CALL(mock, Get24hHigh(_)).WillByDefault(Return(104));
  // The limit is 104 * 0.92 = 95.68, so 100 is too dear while 95, 90 and 80 qualify, and --top=2
  // keeps the first two. Read as decimal 10 the limit would be 93.6 and the ladder would start at
  // 90, so the wall at 95 tells the two readings apart.
  ON_CALL(mock, GetBook(_, _, _, _))
      .WillByDefault(Return(model::Book{{100, 5}, {95, 4}, {90, 3}, {80, 2}}));
  EXPECT_CALL(mock, GetClient(true));
  EXPECT_CALL(mock, GetOpened(_, "BTC-EUR"));
  EXPECT_CALL(mock, GetClosed(_, "BTC-EUR"));
  model::Book placed;
  // The 0.05 is the --size from `base`. The ladder arrives by reference, so the action copies it
  // for the checks after the run.
  EXPECT_CALL(mock, Buy(_, "BTC-EUR", _, 0.05))
      .WillOnce([&](const model::Client& client, const std::string&, model::Book& ladder, double) {
        EXPECT_EQ(std::any_cast<std::string>(client), "private");
        placed = ladder;
        return net::Status{};
      });
  EXPECT_EQ(Run<command::BuyCommand>("buy", With({"--top=2", "--dip=010"})), 0);
  EXPECT_EQ(placed.size(), 2u);
  EXPECT_EQ(out.str(), R"([{"price":95,"size":4},{"price":90,"size":3}])"
                       "\n");
  // An empty application key: no user key is asked for.
  EXPECT_EQ(prompted, std::vector<std::string>{"Pushover Application Key"});
}

TEST_F(BuyRun, ErrorsOfTheFirstLadderEndTheCommand) {
  // A ladder of zero walls is reported as too many open sell orders. Although --repeat is given,
  // the error of the first ladder is returned as exit code 1 and the clock never sleeps.
  EXPECT_EQ(Run<command::BuyCommand>("buy", With({"--top=0", "--repeat=1"})), 1);
  EXPECT_EQ(ErrorMessage(), "Cannot buy BTC-EUR. You have opened too many SELL orders.");
  EXPECT_TRUE(errorFile.ends_with("src/command/buy.cpp"));
  EXPECT_TRUE(clock.Sleeps().empty());

  // Without a private client nothing else may start: the error is passed on unchanged and the
  // order book is not even read.
  EXPECT_CALL(mock, GetClient(true)).WillOnce(Return(net::Fail("end of input")));
  EXPECT_CALL(mock, GetBook(_, _, _, _)).Times(0);
  EXPECT_EQ(Run<command::BuyCommand>("buy", base), 1);
  EXPECT_EQ(ErrorMessage(), "end of input");
}

TEST_F(BuyRun, RepeatRunsTheLadderAgainEveryGivenHours) {
  StopAfterSleeps(2);
  const auto start = clock.Now();
  EXPECT_CALL(mock, Buy(_, _, _, _)).Times(2);
  EXPECT_THROW(Run<command::BuyCommand>("buy", With({"--repeat=3"})), StopLoop);
  ASSERT_EQ(clock.Sleeps().size(), 2u);
  // Sleeps() holds the moments slept until, not durations. Both are measured from the same start,
  // so the ticks lie at 3 and 6 hours.
  EXPECT_EQ(clock.Sleeps()[0] - start, 3h);
  EXPECT_EQ(clock.Sleeps()[1] - start, 6h);
  EXPECT_EQ(out.str(), kLadder + kLadder);
}

// The Pushover keys typed at the start: a user key is verified before anything is placed, and
// serves every error notice of the repetitions.
class BuyWithPushover : public BuyRun {
 protected:
  // The fake server is a member, so it is already running when this body asks for its address. The
  // CA file lets the HTTP client accept the server's test certificate, and the endpoint entry
  // sends Pushover calls there instead of to the real service.
  BuyWithPushover() {
    services.http.caFile = testsupport::TestCertificates().caFile;
    services.endpoints.Set(notify::kPushoverEndpoint, pushover.BaseUrl());
  }

  testsupport::FakePushover pushover;
};

TEST_F(BuyWithPushover, AUserKeyIsVerifiedAndReceivesTheErrorsOfRepetitions) {
  answers["Pushover Application Key"] = testsupport::FakePushover::kAppToken;
  answers["Pushover User Key"] = testsupport::FakePushover::kUserKey;
  SecondOfThreeBooksFails();
  StopAfterSleeps(3);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(Run<command::BuyCommand>("buy", With({"--repeat=1"})), StopLoop);
  const std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(prompted, (std::vector<std::string>{"Pushover Application Key", "Pushover User Key"}));
  const auto requests = pushover.Requests();
  // One request validates the key before the first ladder and one carries the notice of the failed
  // second ladder. Ladders that succeed send nothing.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Path(), "/1/users/validate.json");
  const auto messages = pushover.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const testsupport::FormFields expected{{"token", testsupport::FakePushover::kAppToken},
                                         {"user", testsupport::FakePushover::kUserKey},
                                         {"message", "bitstamp: http 502"},
                                         {"priority", "0"},
                                         {"title", "Bitstamp - ERROR"}};
  EXPECT_EQ(messages[0], expected);
  // The leading space shows that something stands before the message on its line. That prefix is
  // left unchecked.
  EXPECT_THAT(log, HasSubstr(" bitstamp: http 502\n"));
  EXPECT_EQ(out.str(), kLadder + kLadder);
}

TEST_F(BuyWithPushover, AMistypedUserKeyEndsTheCommandBeforeTheLadder) {
  answers["Pushover Application Key"] = testsupport::FakePushover::kAppToken;
  // Dropping the first character makes the key one too short. It is refused by its form alone, so
  // no request reaches the server.
  answers["Pushover User Key"] = std::string(testsupport::FakePushover::kUserKey).substr(1);
  EXPECT_CALL(mock, GetBook(_, _, _, _)).Times(0);
  EXPECT_EQ(Run<command::BuyCommand>("buy", base), 1);
  EXPECT_EQ(ErrorMessage(), "pushover: invalid recipient token");
  EXPECT_TRUE(pushover.Requests().empty());
}

TEST_F(BuyWithPushover, AnUnknownUserKeyEndsTheCommandBeforeTheLadder) {
  answers["Pushover Application Key"] = testsupport::FakePushover::kAppToken;
  // Thirty letters have the form of a user key, so this one passes the local check and the server
  // has to refuse it. That explains the one request here against none for the mistyped key.
  answers["Pushover User Key"] = std::string(30, 'x');
  EXPECT_CALL(mock, GetBook(_, _, _, _)).Times(0);
  EXPECT_EQ(Run<command::BuyCommand>("buy", base), 1);
  EXPECT_EQ(ErrorMessage(), "pushover: invalid recipient");
  EXPECT_EQ(pushover.Requests().size(), 1u);
}

// Calls command::buyEvery directly, without the command line or the first ladder that the command
// runs itself. A tick limit ends the loop normally, so StopLoop is not needed, and a recording
// function stands in for the Pushover request.
class BuyEvery : public BuyRun {
 protected:
  struct Sent {
    std::string appKey, userKey, message, title;
    bool operator==(const Sent&) const = default;
  };

  // Runs three repetitions, the second of which fails with `error` at GetBook.
  void RunThree(const notify::PushoverKeys& keys, bool sendFails = false) {
    SecondOfThreeBooksFails();
    // The failing ladder stops at GetBook, before orders are looked up or placed, so three ticks
    // give only two of these calls and two of Buy.
    EXPECT_CALL(mock, GetOpened(_, _)).Times(2);  // test mode never repeats
    EXPECT_CALL(mock, Buy(_, _, _, _)).Times(2);
    command::LadderOptions options;
    options.market = "BTC-EUR";
    options.agg = 10;
    options.size = 0.05;
    // Set on purpose: buyEvery must place orders even so, as the two expected Buy calls show.
    options.test = true;
    command::Repetition repetition;
    repetition.clock = &clock;
    repetition.out = &out;
    repetition.maxTicks = 3;
    repetition.send = [&](std::string_view a, std::string_view u, std::string_view m,
                          std::string_view t) -> net::Status {
      // The views are copied into strings because they need not outlive the call. Recording comes
      // before the failure below, so a failed attempt counts in `sent` too.
      sent.push_back({std::string(a), std::string(u), std::string(m), std::string(t)});
      if (sendFails) return net::Fail("pushover: http error");
      return {};
    };
    ::testing::internal::CaptureStderr();
    command::buyEvery(2h, model::Client(std::string("private")), mock, options, keys, repetition);
    log = ::testing::internal::GetCapturedStderr();
  }

  std::vector<Sent> sent;
  std::string log;
};

TEST_F(BuyEvery, LogsAndPushesAnErrorAndGoesOn) {
  const auto start = clock.Now();
  RunThree({"app", "user"});
  // The loop sleeps before its first ladder, so three ladders need three sleeps. The failure at
  // the second tick does not move the third, which stays at start + 6h.
  EXPECT_EQ(clock.Sleeps(),
            (std::vector<net::Clock::TimePoint>{start + 2h, start + 4h, start + 6h}));
  EXPECT_EQ(out.str(), kLadder + kLadder);
  EXPECT_THAT(log, HasSubstr(" bitstamp: http 502\n"));
  // One line in all: the two ladders that succeed write nothing to the log.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(sent, (std::vector<Sent>{{"app", "user", "bitstamp: http 502", "Bitstamp - ERROR"}}));
}

TEST_F(BuyEvery, WithoutAUserKeyTheErrorIsOnlyLogged) {
  RunThree({"app", ""});
  EXPECT_THAT(log, HasSubstr(" bitstamp: http 502\n"));
  EXPECT_TRUE(sent.empty());
  // With both keys empty the result is the same, so a missing user key is enough to keep the
  // notice from being sent.
  RunThree({"", ""});
  EXPECT_TRUE(sent.empty());
}

TEST_F(BuyEvery, AFailedNoticeDoesNotStopTheLoop) {
  RunThree({"app", "user"}, true);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(out.str(), kLadder + kLadder);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);  // the send error is not logged
}

}  // namespace
