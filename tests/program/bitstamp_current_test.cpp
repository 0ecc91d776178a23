// The real program speaking today's Bitstamp protocol, as it does by default, against the fake of
// today's Bitstamp: the prompts ask for key and secret only, public data is read by plain GETs,
// every private request is signed with the X-Auth headers, and the buy ladder judges an open
// order by what it was placed for without reading the trades.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/fake_bitstamp_current.h"
#include "support/fake_pushover.h"
#include "support/test_tls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kKey[] = "k3yQ7wXe2e9Lp";
constexpr char kSecret[] = "s3cretZr4Vb8Nn2Tq";

// The bids of the 2018 program tests: in steps of 10 the ladder is 6700, 6850, 6500 and 6300.
constexpr char kBook[] =
    R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456",)"
    R"( "bids": [["7104.50", "10.00000000"], ["6852.10", "1.50000000"], ["6848.00", "1.50000000"],)"
    R"( ["6703.00", "5.00000000"], ["6500.00", "2.00000000"], ["6296.00", "1.00000000"],)"
    R"( ["6100.00", "0.50000000"], ["4800.00", "8.00000000"]],)"
    R"( "asks": [["7100.37", "0.25000000"]]})";

class BitstampToday : public ::testing::Test {
 protected:
  BitstampToday() : bitstamp_({kKey, kSecret}) {
    // The program signs with the machine's clock.
    bitstamp_.SetTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count());
    bitstamp_.SetOrderBook("btceur", kBook);
    bitstamp_.SetTicker("btceur", "7000.00", "7500.00");
  }

  void TearDown() override {
    EXPECT_THAT(bitstamp_.Problems(), IsEmpty());
    EXPECT_THAT(pushover_.Requests(), IsEmpty());
  }

  // Runs the program with no DIPHARVESTER_API, the default, and types `typed` at its prompts.
  testsupport::ChildResult Run(const std::vector<std::string>& args,
                               const std::vector<std::string>& typed = {}) {
    testsupport::ChildOptions options;
    options.args = args;
    options.terminal = true;
    options.typed = typed;
    options.timeout = std::chrono::seconds(20);
    options.env = {{"DIPHARVESTER_API", std::nullopt},
                   {"DIPHARVESTER_BITSTAMP_REST", bitstamp_.BaseUrl()},
                   {"DIPHARVESTER_PUSHOVER_API", pushover_.BaseUrl()},
                   {"DIPHARVESTER_CA_FILE", testsupport::TestCertificates().caFile}};
    testsupport::ChildResult r = testsupport::RunChild(testsupport::BotProgram(), options);
    EXPECT_FALSE(r.timedOut) << r.err;
    std::vector<std::string> secrets{kKey, kSecret};
    for (const auto& call : bitstamp_.Calls()) {
      if (const auto signature = call.Header("X-Auth-Signature"); !signature.empty()) {
        secrets.push_back(signature);
      }
    }
    for (const std::string& secret : secrets) {
      EXPECT_THAT(r.out, Not(HasSubstr(secret)));
      EXPECT_THAT(r.err, Not(HasSubstr(secret)));
      EXPECT_THAT(r.terminal, Not(HasSubstr(secret)));
    }
    return r;
  }

  testsupport::FakeCurrentBitstamp bitstamp_;
  testsupport::FakePushover pushover_;
};

TEST_F(BitstampToday, BookReadsThePublicDataByGet) {
  const auto r = Run({"book", "--exchange=bitstamp", "--market=btceur", "--agg=10"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"({"price":7100,"size":10})"));
  EXPECT_THAT(r.terminal, Not(HasSubstr("Please enter your")));
  const auto calls = bitstamp_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "GET");
  EXPECT_EQ(calls[0].Header("X-Auth"), "");
}

TEST_F(BitstampToday, BuyPlacesTheLadderWithKeyAndSecretOnly) {
  bitstamp_.AddOpenOrder("btceur", 0, "6850.00", "0.05000000");
  const std::string smaller = bitstamp_.AddOpenOrder("btceur", 0, "6600.00", "0.05000000");
  // Placed for more than the ladder's size and filled down below it: not the ladder's to cancel.
  const std::string larger = bitstamp_.AddOpenOrder("btceur", 0, "6400.00", "1.00000000");
  bitstamp_.Fill(larger, "0.98");
  // The application key is left empty: no notices, so no user key is asked for.
  const auto r = Run({"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10", "--size=0.05"},
                     {kKey, kSecret, ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, R"([{"price":6700,"size":5},{"price":6850,"size":3},{"price":6500,"size":2},)"
                   R"({"price":6300,"size":1}])"
                   "\n");
  EXPECT_THAT(r.terminal, HasSubstr("Please enter your API secret: "));
  EXPECT_THAT(r.terminal, Not(HasSubstr("customer ID")));
  std::vector<std::string> requests;
  for (const auto& call : bitstamp_.Calls()) requests.push_back(call.method + " " + call.path);
  EXPECT_THAT(requests,
              ElementsAre("GET /order_book/btceur/", "GET /ticker/btceur/", "GET /ticker/btceur/",
                          "POST /open_orders/btceur/", "POST /user_transactions/btceur/",
                          "POST /open_orders/btceur/", "POST /cancel_order/", "POST /buy/btceur/",
                          "POST /buy/btceur/", "POST /buy/btceur/"));
  std::vector<std::string> open;
  for (const auto& order : bitstamp_.OpenOrders()) open.push_back(order.price);
  EXPECT_THAT(open, ElementsAre("6850.00", "6400.00", "6700", "6500", "6300"));
  EXPECT_EQ(bitstamp_.Calls()[6].Value("id"), smaller);
}

}  // namespace
