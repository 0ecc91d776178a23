// What the Bittrex adapter alone does, against the fake Bittrex: the markets from the exchange,
// the summary behind the 24-hour high, the documented book query, and the per-order detail
// lookups behind Order, GetOpened and GetClosed. What every adapter does is in
// adapter_contract_test.cpp.
#include "model/bittrex/adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/bittrex/rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeBittrex;
using namespace std::chrono;

class BittrexTest : public modeltest::RigTest<modeltest::BittrexRig> {
 protected:
  model::Client Private() { return rig_.Private(); }

  FakeBittrex& fake_ = rig_.Fake();
  model::Bittrex* exchange_ = &rig_.Adapter();
};

TEST_F(BittrexTest, MarketsComeFromBittrexWithTheirCurrencies) {
  fake_.SetMarkets({{"LTC", "BTC"}, {"XVG", "BTC"}, {"BTC", "USDT"}});
  const auto markets = exchange_->GetMarkets();
  ASSERT_EQ(markets.size(), 3u);
  EXPECT_EQ(markets[0].Name, "BTC-LTC");
  EXPECT_EQ(markets[0].Base, model::Currency::LTC);
  EXPECT_EQ(markets[0].Quote, model::Currency::BTC);
  // A currency outside the model's list is none, and the market is still listed.
  EXPECT_EQ(markets[1].Base, model::Currency::None);
  EXPECT_EQ(markets[2].Base, model::Currency::BTC);
  EXPECT_EQ(markets[2].Quote, model::Currency::None);
  EXPECT_TRUE(exchange_->IsMarket("BTC-LTC"));
  EXPECT_FALSE(exchange_->IsMarket("btc-ltc"));
  for (const char* market : {"BTC-LTC", "nothing", ""}) {
    EXPECT_EQ(exchange_->GetPrec(model::Client{42}, market), 8);
  }
  EXPECT_THAT(fake_.Paths(),
              ElementsAre("public/getmarkets", "public/getmarkets", "public/getmarkets"));
}

TEST_F(BittrexTest, FailedMarketListIsEmptyAndKnowsNoMarket) {
  fake_.Override("public/getmarkets", FakeBittrex::Raw("<html></html>", 502));
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_FALSE(exchange_->IsMarket("BTC-LTC"));
}

TEST_F(BittrexTest, HighOfAMarketWithoutASummaryIsAnError) {
  fake_.Override("public/getmarketsummary",
                 FakeBittrex::Raw(R"({"success": true, "message": "", "result": []})"));
  auto high = exchange_->Get24hHigh("BTC-LTC");
  ASSERT_FALSE(high);
  EXPECT_EQ(high.error().message, "market BTC-LTC has no summary");
}

TEST_F(BittrexTest, BookIsReadWithAPublicClientAndTheDocumentedQuery) {
  const model::Client client = exchange_->GetClient(false).value();
  ASSERT_TRUE(exchange_->GetBook(client, "BTC-LTC", model::BookSide::Bids, 0.001));
  ASSERT_TRUE(exchange_->GetBook(client, "BTC-LTC", model::BookSide::Asks, 0.001));
  EXPECT_EQ(fake_.Calls().front().url.substr(fake_.BaseUrl().size()),
            "/public/getorderbook?market=BTC-LTC&type=buy&depth=100");
  EXPECT_EQ(fake_.Calls().back().url.substr(fake_.BaseUrl().size()),
            "/public/getorderbook?market=BTC-LTC&type=sell&depth=100");
}

TEST_F(BittrexTest, OrderPlacesAndShowsBittrexsDetail) {
  const model::Client client = Private();
  auto placed =
      exchange_->Order(client, model::Order{model::OrderSide::Sell, "BTC-LTC", 0.5, 0.0125, {}});
  ASSERT_TRUE(placed) << placed.error().message;
  const auto open = fake_.OpenOrders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(*placed, R"({"AccountId":"","OrderUuid":")" + open[0].uuid +
                         R"(","Exchange":"BTC-LTC","Type":"LIMIT_SELL","Quantity":0.5,)"
                         R"("QuantityRemaining":0.5,"Limit":0.0125,"Reserved":0.00001,)"
                         R"("ReserveRemaining":0.00001,"CommissionReserved":2e-8,)"
                         R"("CommissionReserveRemaining":2e-8,"CommissionPaid":0,"Price":0,)"
                         R"("PricePerUnit":0,"Opened":"2017-12-01T15:00:00.123","Closed":"",)"
                         R"("IsOpen":true,"Sentinel":"6c454604-22e2-4fb4-892e-179eede20972",)"
                         R"("CancelInitiated":false,"ImmediateOrCancel":false,)"
                         R"("IsConditional":false,"Condition":"NONE","ConditionTarget":""})");
  EXPECT_THAT(fake_.Paths(), ElementsAre("market/selllimit", "account/getorder"));
}

TEST_F(BittrexTest, OrderWhoseLookupFailsReportsTheLookupsError) {
  const model::Client client = Private();
  fake_.Override("account/getorder", FakeBittrex::Refusal("INVALID_ORDER"));
  auto placed =
      exchange_->Order(client, model::Order{model::OrderSide::Buy, "BTC-LTC", 1, 0.01, {}});
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().message, "INVALID_ORDER");
  EXPECT_EQ(fake_.OpenOrders().size(), 1u);
}

TEST_F(BittrexTest, OpenedAndClosedLookUpEachOrderOfTheMarket) {
  const model::Client client = Private();
  auto opened = exchange_->GetOpened(client, "BTC-LTC");
  ASSERT_TRUE(opened);
  EXPECT_THAT(*opened, IsEmpty());
  EXPECT_EQ(fake_.Calls().size(), 1u);

  fake_.AddOpenOrder("BTC-LTC", "LIMIT_SELL", "5.00000000", "0.02000000", "2017-11-30T10:00:00.5");
  fake_.AddOpenOrder("BTC-ETH", "LIMIT_BUY", "1.00000000", "0.05000000");
  for (int i = 0; i < 3; ++i) {
    fake_.AddClosedOrder("BTC-LTC", i == 0 ? "LIMIT_SELL" : "LIMIT_BUY", "1.50000000", "0.01230000",
                         "2017-11-30T12:00:0" + std::to_string(i));
  }
  fake_.AddClosedOrder("BTC-ETH", "LIMIT_BUY", "1.00000000", "0.05000000");
  const std::size_t before = fake_.Calls().size();
  auto closed = exchange_->GetClosed(client, "BTC-LTC");
  ASSERT_TRUE(closed) << closed.error().message;
  EXPECT_EQ(fake_.Calls().size() - before, 4u);
  ASSERT_EQ(closed->size(), 3u);
  // Newest first: the third added comes first.
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*closed)[0].Market, "BTC-LTC");
  EXPECT_EQ((*closed)[0].Size, 1.5);
  EXPECT_EQ((*closed)[0].Price, 0.0123);
  EXPECT_EQ((*closed)[0].CreatedAt, sys_days{2017y / November / 30} + 12h + 2s);
  EXPECT_EQ((*closed)[2].Side, model::OrderSide::Sell);

  opened = exchange_->GetOpened(client, "BTC-LTC");
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->size(), 1u);
  EXPECT_EQ((*opened)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*opened)[0].Size, 5.0);
  EXPECT_EQ((*opened)[0].Price, 0.02);
  EXPECT_EQ((*opened)[0].CreatedAt, sys_days{2017y / November / 30} + 10h + 500ms);
}

TEST_F(BittrexTest, OneFailedLookupFailsTheWholeList) {
  const model::Client client = Private();
  fake_.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01000000");
  fake_.AddOpenOrder("BTC-LTC", "LIMIT_BUY", "1.00000000", "0.01100000", "30/11/2017");
  auto opened = exchange_->GetOpened(client, "BTC-LTC");
  ASSERT_FALSE(opened);
  EXPECT_THAT(opened.error().message, HasSubstr("parsing time \"30/11/2017\""));
  fake_.OverrideOnce("account/getorder", FakeBittrex::Refusal("INVALID_ORDER"));
  opened = exchange_->GetOpened(client, "BTC-LTC");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "INVALID_ORDER");
}

TEST_F(BittrexTest, BuyPlacesAtTheLadderPriceWithEightDecimals) {
  const model::Client client = Private();
  model::Book book{{0.0120, 10, false}, {0.0115, 8, false}};
  ASSERT_TRUE(exchange_->Buy(client, "BTC-LTC", book, 1));
  ASSERT_EQ(fake_.OpenOrders().size(), 2u);
  EXPECT_EQ(fake_.OpenOrders()[1].limit, "0.01150000");
}

}  // namespace
