// The read-only commands: markets lists the exchange's markets, book shows one side of a book
// with prices at the market's precision and the largest levels first. Neither asks for
// credentials.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command/book.h"
#include "command/markets.h"
#include "command/command_fixture.h"

namespace {

using ::testing::_;
using ::testing::Return;
using testsupport::CommandFixture;

class MarketsRun : public CommandFixture {};

// The quote inside the second name has to be escaped in the JSON. Its currencies are left at their
// defaults, which does not keep it from being listed.
TEST_F(MarketsRun, PrintsTheNamesInTheExchangesOrder) {
  EXPECT_CALL(mock, GetMarkets())
      .WillOnce(Return(std::vector<model::Market>{
          {"BTC-EUR", model::Currency::BTC, model::Currency::EUR}, {"ZEC\"X", {}, {}}}));
  EXPECT_EQ(Run<command::MarketsCommand>("markets", {"--exchange=bitstamp"}), 0);
  EXPECT_EQ(out.str(), "[{\"name\":\"BTC-EUR\"},{\"name\":\"ZEC\\\"X\"}]\n");
  EXPECT_FALSE(error);
}

// The exchange gives an empty list and no error, so the command prints null instead of [] and
// still exits with 0.
TEST_F(MarketsRun, AnUnreadableListIsNull) {
  EXPECT_CALL(mock, GetMarkets()).WillOnce(Return(std::vector<model::Market>{}));
  EXPECT_EQ(Run<command::MarketsCommand>("markets", {"-exchange=Bitstamp"}), 0);
  EXPECT_EQ(out.str(), "null\n");
}

class BookRun : public CommandFixture {
 protected:
  // The client and precision defaults let a test state only what it is about; an ON_CALL set later
  // in a test body takes precedence over these.
  BookRun() {
    ON_CALL(mock, GetClient(false)).WillByDefault(Return(model::Client(std::string("public"))));
    ON_CALL(mock, GetPrec(_, _)).WillByDefault(Return(2));
  }
};

// ASKS in capitals is not recognised and falls back to the bids. The levels come out by size, 3,
// 2, 1, and 6490.125, a tie at two decimals, becomes 6490.12 and not 6490.13.
TEST_F(BookRun, RoundsAndSortsTheLevelsOfTheBids) {
  EXPECT_CALL(mock, GetClient(false));
  // Asking for a client with true must not happen; the check for no prompts at the end covers the
  // same rule from the user's side.
  EXPECT_CALL(mock, GetClient(true)).Times(0);
  EXPECT_CALL(mock, GetBook(_, "BTC-EUR", model::BookSide::Bids, 10))
      .WillOnce(Return(model::Book{{6500.004, 1}, {6510, 3}, {6490.125, 2}}));
  EXPECT_EQ(Run<command::BookCommand>(
                "book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=10", "--side=ASKS"}),
            0);
  EXPECT_EQ(out.str(),
            R"([{"price":6510,"size":3},{"price":6490.12,"size":2},{"price":6500,"size":1}])"
            "\n");
  EXPECT_THAT(prompted, ::testing::IsEmpty());
}

// Only the lower-case word selects the asks. The tiny size also fixes the number format: 1e-7,
// without a padded exponent.
TEST_F(BookRun, AsksExactlySelectsTheAsks) {
  EXPECT_CALL(mock, GetBook(_, "ETH-EUR", model::BookSide::Asks, 0.5))
      .WillOnce(Return(model::Book{{300.25, 1e-7}}));
  EXPECT_EQ(Run<command::BookCommand>(
                "book", {"--exchange=Bitstamp", "--market=ETH-EUR", "--agg=0.5", "--side=asks"}),
            0);
  EXPECT_EQ(out.str(), "[{\"price\":300.25,\"size\":1e-7}]\n");
}

// At precision 0 both 99.6 and 100.4 become 100. They stay two levels, ordered by size, and their
// sizes are not added up.
TEST_F(BookRun, LevelsThatRoundAlikeAreBothShown) {
  ON_CALL(mock, GetPrec(_, _)).WillByDefault(Return(0));
  EXPECT_CALL(mock, GetBook(_, _, _, _)).WillOnce(Return(model::Book{{99.6, 2}, {100.4, 1}}));
  EXPECT_EQ(
      Run<command::BookCommand>("book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=0.1"}),
      0);
  EXPECT_EQ(out.str(), R"([{"price":100,"size":2},{"price":100,"size":1}])"
                       "\n");
}

// As with the markets, an empty result is printed as null and counts as success.
TEST_F(BookRun, AnEmptyBookIsNull) {
  EXPECT_CALL(mock, GetBook(_, _, _, _)).WillOnce(Return(model::Book{}));
  EXPECT_EQ(
      Run<command::BookCommand>("book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=1"}), 0);
  EXPECT_EQ(out.str(), "null\n");
}

TEST_F(BookRun, ExchangeErrorsEndTheCommandUnchanged) {
  EXPECT_CALL(mock, GetBook(_, _, _, _)).WillOnce(Return(net::Fail("bitstamp: http 502")));
  EXPECT_EQ(
      Run<command::BookCommand>("book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=1"}), 1);
  EXPECT_EQ(ErrorMessage(), "bitstamp: http 502");
  EXPECT_EQ(out.str(), "");

  // The second run has to stop at the client. The GetBook expectation was used up by the first
  // run, so another call to it would fail the test.
  EXPECT_CALL(mock, GetClient(false)).WillOnce(Return(net::Fail("no client")));
  EXPECT_EQ(
      Run<command::BookCommand>("book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=1"}), 1);
  EXPECT_EQ(ErrorMessage(), "no client");
}

// The encoder refuses NaN, and the output stays empty, so no part of the book may be written
// before encoding has succeeded.
TEST_F(BookRun, AnUnwritableSizeFailsWithTheEncodersError) {
  EXPECT_CALL(mock, GetBook(_, _, _, _))
      .WillOnce(Return(model::Book{{1, std::numeric_limits<double>::quiet_NaN()}}));
  EXPECT_EQ(
      Run<command::BookCommand>("book", {"--exchange=Bitstamp", "--market=BTC-EUR", "--agg=1"}), 1);
  EXPECT_EQ(ErrorMessage(), "json: unsupported value: NaN");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
