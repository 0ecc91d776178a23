// Replies that no command can use: whatever the exchange sends, the command ends with one clean
// error log line and exit code 1, prints nothing on standard output, and never crashes, hangs or
// shows a secret (the fixture checks the last three on every run).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program/program_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::FakeBitstamp;
using testsupport::FakeResponse;

class BadReplies : public e2e::ProgramFixture {};

const std::vector<std::string> kBook{"book", "--exchange=bitstamp", "--market=btceur", "--agg=10"};
const std::vector<std::string> kTestBuy{"buy",      "--exchange=bitstamp", "--market=btceur",
                                        "--agg=10", "--size=0.05",         "--test"};
const std::vector<std::string> kBuy{"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10",
                                    "--size=0.05"};
const std::vector<std::string> kOrder{"order",           "--exchange=bitstamp", "--side=buy",
                                      "--market=btceur", "--size=0.25",         "--price=7000"};
const std::vector<std::string> kProfits{"profits", "--exchange=bitstamp"};

constexpr char kTruncated[] = R"([{"fee": "0.00", "btc_eur": "7000.00", "order_id": 28142)";
constexpr char kNumberId[] =
    R"({"id": 2814205012, "datetime": "2017-12-01 15:00:00", "type": "0", "price": "7000",)"
    R"( "amount": "0.25"})";
constexpr char kNoType[] =
    R"([{"id": "2814205012", "datetime": "2017-12-01 14:59:00", "price": "6600.00",)"
    R"( "amount": "0.05000000"}])";
constexpr char kNoId[] =
    R"({"datetime": "2017-12-01 15:00:00", "type": "0", "price": "7000", "amount": "0.25"})";
constexpr char kNoBids[] = R"({"timestamp": "1523543859", "asks": [["7684.90", "0.94800000"]]})";

TEST_F(BadReplies, EndTheCommandWithOneErrorLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool asksForCredentials;
    std::string path;  // the request whose reply is bad
    FakeResponse reply;
    std::string file;        // where the command reports the error
    std::string start, end;  // how the message starts and ends
  } cases[] = {
      {"HTML error page", kBook, false, "/order_book/btceur/", FakeBitstamp::HtmlPage(500),
       "command/book.cpp", "json: ", R"(</center>\r\n</body>\r\n</html>\r\n)"},
      {"empty body", kTestBuy, false, "/ticker/btceur/", FakeBitstamp::Raw("", 500),
       "command/buy.cpp", "json: ", ": "},
      {"truncated body", kProfits, true, "/user_transactions/btceur/",
       FakeBitstamp::Raw(kTruncated), "command/profits.cpp",
       "json: ", std::string(": ") + kTruncated},
      {"member of the wrong type", kOrder, true, "/buy/btceur/", FakeBitstamp::Raw(kNumberId),
       "command/order.cpp", R"(json: "id": want a string, got a number: )", kNumberId},
      {"order without its type", kBuy, true, "/open_orders/btceur/", FakeBitstamp::Raw(kNoType),
       "command/buy.cpp", R"(json: order: "type" is missing: )", kNoType},
      {"order without its id", kOrder, true, "/buy/btceur/", FakeBitstamp::Raw(kNoId),
       "command/order.cpp", R"(json: order: "id" is missing: )", kNoId},
      {"book without bids", kBook, false, "/order_book/btceur/", FakeBitstamp::Raw(kNoBids),
       "command/book.cpp", R"(json: order book: "bids" is missing: )", kNoBids},
      {"error reply", kOrder, true, "/buy/btceur/",
       FakeBitstamp::ErrorReply(R"({"__all__": ["Minimum order size is 5.0 EUR."]})"),
       "command/order.cpp", "map[__all__:[Minimum order size is 5.0 EUR.]]", "]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bitstamp.ClearOverrides();
    bitstamp.Override(c.path, c.reply);
    std::vector<std::string> typed =
        c.asksForCredentials ? Credentials() : std::vector<std::string>{};
    if (c.args == kBuy) typed.push_back("");  // no Pushover notices
    const auto r = Run(c.args, typed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    const std::string message = e2e::ErrorLineMessage(r.err, c.file);
    EXPECT_THAT(message, StartsWith(c.start));
    EXPECT_THAT(message, EndsWith(c.end));
    EXPECT_THAT(bitstamp.Paths(), Contains(c.path));
  }
  // Nothing was cancelled or bought on a list of open orders that could not be read.
  EXPECT_THAT(bitstamp.Paths(), Not(Contains("/cancel_order/")));
}

}  // namespace
