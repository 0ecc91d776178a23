// What the Bitstamp adapter alone does, against the fake Bitstamp: its market table, public data
// read with a client that signs with empty credentials, Bitstamp's order record, its transaction
// history as closed orders. What every adapter does is in adapter_contract_test.cpp.
#include "model/bitstamp/adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bitstamp/endpoint.h"
#include "model/bitstamp/rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeBitstamp;
using namespace std::chrono;

// Each case drives an adapter over its own fake exchange and checks two things: what the adapter
// returns, and what the fake received or still holds. The rig owns both, and fake_ and exchange_
// merely point into it, which works because rig_ sits in the base class and is built first.
// Private() gives the client that signed calls need, while market data such as the ticker is read
// without one. Replies are changed by overriding a path of the fake before the call that should
// meet them. After each case the base fixture also checks that the rig's fake saw no malformed
// request.
class BitstampTest : public modeltest::RigTest<modeltest::BitstampRig> {
 protected:
  model::Client Private() { return rig_.Private(); }

  FakeBitstamp& fake_ = rig_.Fake();
  model::Bitstamp* exchange_ = &rig_.Adapter();
};

TEST_F(BitstampTest, MarketTableAndPrecisions) {
  const auto markets = exchange_->GetMarkets();
  ASSERT_EQ(markets.size(), 7u);
  EXPECT_EQ(markets[0].Name, "btceur");
  EXPECT_EQ(markets[0].Base, model::Currency::BTC);
  EXPECT_EQ(markets[0].Quote, model::Currency::EUR);
  EXPECT_EQ(markets[6].Name, "xrpbtc");
  EXPECT_EQ(markets[6].Base, model::Currency::XRP);
  EXPECT_EQ(markets[6].Quote, model::Currency::BTC);
  EXPECT_TRUE(exchange_->IsMarket("ltcbtc"));
  // Names match by exact case: the table holds "btceur", so the upper-case form is no market.
  EXPECT_FALSE(exchange_->IsMarket("BTCEUR"));
  EXPECT_FALSE(exchange_->IsMarket("btcusd"));
  // "btcusd" is refused by IsMarket above, yet it and the empty name get 8, the same as "ethbtc".
  // An 8 therefore does not show that a market is known.
  const struct {
    const char* market;
    int prec;
  } cases[] = {{"xrpeur", 5}, {"ethbtc", 8}, {"btceur", 2}, {"etheur", 2}, {"btcusd", 8}, {"", 8}};
  // The client is not used: any value does.
  for (const auto& c : cases) EXPECT_EQ(exchange_->GetPrec(model::Client{42}, c.market), c.prec);
  EXPECT_EQ(exchange_->GetInfo().Name, "Bitstamp");
  // Table, precisions and description are all answered without a single request.
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(BitstampTest, TickerAndHighAreReadWithAPublicClient) {
  FakeBitstamp open;  // expects empty credentials
  // The rig's constructor pointed this endpoint at fake_. Setting it again sends the reads below
  // to `open`, so the adapter has to follow an endpoint changed after it was built.
  rig_.Services().endpoints.Set(bitstamp::kRestEndpoint, open.BaseUrl());
  open.SetTicker("btceur", "7000.10", "7250.00");
  EXPECT_EQ(exchange_->GetTicker("btceur").value(), 7000.10);
  EXPECT_EQ(exchange_->Get24hHigh("btceur").value(), 7250);
  // Override stays in force, unlike OverrideOnce, so both reads below meet this refusal. The
  // reply's reason is a JSON string, and the adapter gives its text without the quotes.
  open.Override("/ticker/etheur/", FakeBitstamp::ErrorReply(R"("Invalid currency pair")"));
  EXPECT_EQ(exchange_->GetTicker("etheur").error().message, "Invalid currency pair");
  EXPECT_EQ(exchange_->Get24hHigh("etheur").error().message, "Invalid currency pair");
  // TearDown looks only at the rig's own fake, so this second one has to be checked here.
  EXPECT_THAT(open.Problems(), IsEmpty());
  EXPECT_THAT(rig_.Asked(), IsEmpty());
}

TEST_F(BitstampTest, BookThatIsAnHtmlPageIsAnError) {
  const model::Client client = Private();
  fake_.Override("/order_book/btceur/", FakeBitstamp::HtmlPage());
  EXPECT_FALSE(exchange_->GetBook(client, "btceur", model::BookSide::Asks, 1).has_value());
}

TEST_F(BitstampTest, OrderPlacesBuyOrSellAndReturnsTheExchangeRecord) {
  const model::Client client = Private();
  // Size comes before price in the order: 0.25 is sent as the amount and 7000 as the price.
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "btceur", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  // The fake chooses the id, so the expected record below is built from the order it now holds.
  const std::string id = fake_.OpenOrders().at(0).id;
  EXPECT_EQ(*buy, R"({"id":")" + id +
                      R"(","datetime":"2017-12-01 15:00:00","type":"0",)"
                      R"("price":"7000","amount":"0.25","currency_pair":"BTC/EUR"})");
  auto sell = exchange_->Order(client, {model::OrderSide::Sell, "xrpbtc", 100, 0.00012962, {}});
  ASSERT_TRUE(sell.has_value()) << sell.error().message;
  EXPECT_EQ(fake_.Calls().back().path, "/sell/xrpbtc/");
  // A small price has to go out in plain decimals with all eight places kept, not in exponent
  // form.
  EXPECT_EQ(fake_.Calls().back().Value("price"), "0.00012962");
  EXPECT_EQ(fake_.Calls().back().Value("amount"), "100");
  // Counted before the order without a side, which succeeds with the text "null" and must send
  // nothing.
  const std::size_t sent = fake_.Calls().size();
  EXPECT_EQ(exchange_->Order(client, {model::OrderSide::None, "btceur", 1, 7000, {}}).value(),
            "null");
  EXPECT_EQ(fake_.Calls().size(), sent);
  fake_.Override("/buy/btceur/",
                 FakeBitstamp::ErrorReply(R"({"__all__": ["You have only 0.00 EUR available."]})"));
  // A reason that is an object of lists is flattened to map[key:[text]], without quotes.
  EXPECT_EQ(
      exchange_->Order(client, {model::OrderSide::Buy, "btceur", 1, 7000, {}}).error().message,
      "map[__all__:[You have only 0.00 EUR available.]]");
}

TEST_F(BitstampTest, GetClosedListsEveryFillWithItsSideAndPositiveSize) {
  const std::string buy = fake_.AddOpenOrder("btceur", 0, "7000.00", "0.30000000");
  const std::string sell = fake_.AddOpenOrder("btceur", 1, "7350.00", "0.50000000");
  // This record names no order, so GetClosed has to leave it out although it lies in the same
  // market's history.
  fake_.AddTransaction(
      "btceur",
      R"({"fee": "0.00000000", "btc_usd": "0.00", "id": 1134567891, "usd": 0,)"
      R"( "btc": "1.00000000", "datetime": "2017-11-30 18:47:52", "type": "0", "eur": 0})");
  // An order filled in three parts gives three records.
  fake_.Fill(buy, "0.10000000", "2017-12-01 15:00:00");
  fake_.Fill(buy, "0.10000000", "2017-12-01 15:01:00");
  // An empty amount fills what is left: 0.3 - 0.1 - 0.1 = 0.1. The half second in the time has to
  // survive parsing, as checked below.
  fake_.Fill(buy, "", "2017-12-01 15:02:00.5");
  fake_.Fill(sell, "", "2017-12-01 16:00:00");
  const model::Client client = Private();
  auto closed = exchange_->GetClosed(client, "btceur");
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 4u);  // the deposit has no order
  // The newest fill comes first: the sale of 16:00, then the purchases of 15:02:00.5, 15:01 and
  // 15:00.
  const auto& sold = (*closed)[0];
  EXPECT_EQ(sold.Side, model::OrderSide::Sell);
  EXPECT_EQ(sold.Market, "btceur");
  EXPECT_EQ(sold.Size, 0.5);
  EXPECT_EQ(sold.Price, 7350);
  EXPECT_EQ(sold.CreatedAt, sys_days{year{2017} / December / 1} + hours{16});
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ((*closed)[i].Side, model::OrderSide::Buy);
    EXPECT_EQ((*closed)[i].Price, 7000);
  }
  EXPECT_EQ((*closed)[1].CreatedAt,
            sys_days{year{2017} / December / 1} + hours{15} + minutes{2} + milliseconds{500});
  EXPECT_EQ(fake_.Paths().back(), "/user_transactions/btceur/");
}

}  // namespace

TEST_F(BitstampTest, BuyTellsAnOrderFilledDownBelowTheSizeByWhatWasPlaced) {
  // Bitstamp's open orders show what is left: 0.005 of each. The first was placed at 0.5 and
  // filled down, so it is not the ladder's to cancel; the second was placed at 0.005.
  const std::string filledDown = fake_.AddOpenOrder("btceur", 0, "6500.00", "0.50000000");
  // Leaves 0.5 - 0.495 = 0.005 open, the same as the second order, so the open orders alone cannot
  // tell the two apart. Only the trades show that 0.495 of the first was already filled.
  fake_.Fill(filledDown, "0.49500000");
  const std::string small = fake_.AddOpenOrder("btceur", 0, "6400.00", "0.00500000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}};
  // The 0.01 is both the size placed at the ladder's price and the bound below which an order
  // counts as the ladder's own. The level's size of 3 is not what gets ordered.
  ASSERT_TRUE(exchange_->Buy(client, "btceur", ladder, 0.01).has_value());
  std::vector<std::string> open;
  for (const auto& order : fake_.OpenOrders()) open.push_back(order.id);
  // The filled-down order and the new one at 6900 remain; the small one is gone.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0], filledDown);
  // The cancellation comes before the placement. The trades look-up happens too, but the rig's
  // Actions() leaves it out.
  EXPECT_THAT(rig_.Actions(), ElementsAre("open orders", "cancel " + small, "buy 6900 0.01"));
}

TEST_F(BitstampTest, BuyCancelsNothingWhenTheTradesCannotBeRead) {
  const std::string small = fake_.AddOpenOrder("btceur", 0, "6400.00", "0.00500000");
  // Only the trades look-up fails, and only once; the open orders are still read normally.
  fake_.OverrideOnce("/user_transactions/btceur/", FakeBitstamp::HtmlPage(502));
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}};
  EXPECT_FALSE(exchange_->Buy(client, "btceur", ladder, 0.01).has_value());
  EXPECT_EQ(fake_.OpenOrders().size(), 1u);
  // Without the trades the adapter cannot know what the small order was placed for, so Buy stops
  // before both the cancellation and the placement.
  EXPECT_THAT(rig_.Actions(), ElementsAre("open orders"));
}
