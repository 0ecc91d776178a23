// Bitstamp's sell loop speaking today's protocol, through the adapter's Sell, against the fake of
// today's Bitstamp: the prompts ask for no customer ID, and a filled buy gets one sell order whose
// record is printed with today's members.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bitstamp/endpoint.h"
#include "model/bitstamp/adapter.h"
#include "model/sell/sell_rig.h"
#include "support/fake_bitstamp_current.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class BitstampCurrentSellTest : public testing::Test, public testsupport::SellRig {
 protected:
  BitstampCurrentSellTest() : bitstamp({"KEY", "SECRET"}) {
    answers.insert({{"API key", "KEY"}, {"API secret", "SECRET"}});
    services.api = net::ApiGeneration::current;
    services.http.requestTimeout = std::chrono::seconds(2);
    services.endpoints.Set(bitstamp::kRestEndpoint, bitstamp.BaseUrl());
    adapter = std::make_unique<model::Bitstamp>(
        model::ExchangeInfo{
            "Bitstamp", "https://www.bitstamp.net", {bitstamp.BaseUrl(), ""}, {}, "Luxembourg"},
        services);
  }

  void TearDown() override { EXPECT_THAT(bitstamp.Problems(), IsEmpty()); }

  // The fake's time is set to the loop's clock; a pass a minute keeps the first two within the
  // 150 seconds a timestamp may be off.
  testsupport::FakeCurrentBitstamp bitstamp;
  std::unique_ptr<model::Bitstamp> adapter;
};

TEST_F(BitstampCurrentSellTest, AnswersAFilledBuyWithOneSell) {
  bitstamp.SetTime(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
          .count());
  const std::string buy = bitstamp.AddOpenOrder("btceur", 0, "7000.00", "0.50000000");
  before[1] = [&] { bitstamp.Fill(buy); };
  passes = 2;
  ASSERT_TRUE(Logged([&] { return adapter->Sell(1.05, {}, 2, false, {}); })) << log;

  EXPECT_THAT(
      asked, ElementsAre("API key", "API secret", "Pushover Application Key", "Pushover User Key"));
  const auto open = bitstamp.OpenOrders();
  ASSERT_THAT(open, SizeIs(1));
  EXPECT_EQ(open[0].type, 1);
  EXPECT_EQ(open[0].price, "7350");
  EXPECT_EQ(open[0].amount, "0.5");
  const auto lines = Lines();
  ASSERT_THAT(lines, SizeIs(3));
  EXPECT_EQ(lines[0], "Listening to Bitstamp...");
  EXPECT_THAT(lines[1], StartsWith("[FILLED...] {"));
  EXPECT_THAT(lines[1], HasSubstr("\"order_id\":" + buy));
  EXPECT_EQ(lines[2], "[OPEN.....] {\"id\":\"" + open[0].id +
                          "\",\"datetime\":\"2017-12-01 15:00:00\",\"type\":\"1\","
                          "\"price\":\"7350\",\"amount\":\"0.5\",\"currency_pair\":\"BTC/EUR\","
                          "\"market\":\"BTC/EUR\",\"amount_at_create\":\"0.5\"}");
}

}  // namespace
