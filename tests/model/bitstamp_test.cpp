// The Bitstamp adapter against the fake Bitstamp: the market table, the prompts of a private
// client, the conversions into the shared model, book aggregation and the ladder rules of Buy.
#include "model/bitstamp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitstamp/client.h"
#include "bitstamp/endpoint.h"
#include "support/fake_bitstamp_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeBitstamp;
using namespace std::chrono;

class BitstampTest : public testsupport::FakeBitstampTest {
 protected:
  BitstampTest() {
    services_.prompt = [this](std::string_view name) -> net::Result<std::string> {
      asked_.emplace_back(name);
      if (answers_.empty()) return net::Fail("no answer");
      std::string answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    services_.clock = &clock_;
    services_.out = &out_;
    services_.endpoints.Set(bitstamp::kRestEndpoint, fake_.BaseUrl());
    exchange_ = std::make_unique<model::Bitstamp>(
        model::ExchangeInfo{"Bitstamp", "https://www.bitstamp.net", {fake_.BaseUrl(), ""}, {}, ""},
        services_);
  }

  // A private client value, signed with the fake's credentials.
  model::Client Private() {
    answers_ = {testsupport::kBitstampKey, testsupport::kBitstampSecret,
                testsupport::kBitstampCustomerId};
    auto client = exchange_->GetClient(true);
    EXPECT_TRUE(client.has_value());
    return client.value_or(model::Client{});
  }

  std::ostringstream out_;
  std::deque<std::string> answers_;
  std::vector<std::string> asked_;
  model::Services services_;
  std::unique_ptr<model::Bitstamp> exchange_;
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
  EXPECT_FALSE(exchange_->IsMarket("BTCEUR"));
  EXPECT_FALSE(exchange_->IsMarket("btcusd"));
  const struct {
    const char* market;
    int prec;
  } cases[] = {{"xrpeur", 5}, {"ethbtc", 8}, {"btceur", 2}, {"etheur", 2}, {"btcusd", 8}, {"", 8}};
  // The client is not used: any value does.
  for (const auto& c : cases) EXPECT_EQ(exchange_->GetPrec(model::Client{42}, c.market), c.prec);
  EXPECT_EQ(exchange_->GetInfo().Name, "Bitstamp");
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(BitstampTest, PrivateClientAsksForTheCredentialsInOrder) {
  const model::Client client = Private();
  EXPECT_THAT(asked_, ElementsAre("API key", "API secret", "Bitstamp customer ID"));
  ASSERT_TRUE(exchange_->GetOpened(client, "btceur").has_value());
  EXPECT_EQ(fake_.Calls().at(0).Value("key"), "KEY");  // and the fake checked the signature
}

TEST_F(BitstampTest, PromptErrorEndsGetClient) {
  answers_ = {"KEY"};
  auto client = exchange_->GetClient(true);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, "no answer");
  EXPECT_THAT(asked_, ElementsAre("API key", "API secret"));
}

TEST_F(BitstampTest, TickerAndHighAreReadWithAPublicClient) {
  FakeBitstamp open;  // expects empty credentials
  services_.endpoints.Set(bitstamp::kRestEndpoint, open.BaseUrl());
  open.SetTicker("btceur", "7000.10", "7250.00");
  EXPECT_EQ(exchange_->GetTicker("btceur").value(), 7000.10);
  EXPECT_EQ(exchange_->Get24hHigh("btceur").value(), 7250);
  open.Override("/ticker/etheur/", FakeBitstamp::ErrorReply(R"("Invalid currency pair")"));
  EXPECT_EQ(exchange_->GetTicker("etheur").error().message, "Invalid currency pair");
  EXPECT_EQ(exchange_->Get24hHigh("etheur").error().message, "Invalid currency pair");
  EXPECT_THAT(open.Problems(), IsEmpty());
  EXPECT_THAT(asked_, IsEmpty());
}

TEST_F(BitstampTest, OperationsRefuseAClientOfAnotherKindBeforeAnyRequest) {
  const model::Client others[] = {model::Client{}, model::Client{42},
                                  model::Client{std::shared_ptr<bitstamp::Client>{}}};
  for (const auto& other : others) {
    model::Book book{{7000, 0, false}};
    EXPECT_EQ(exchange_->GetBook(other, "btceur", model::BookSide::Bids, 1).error().message,
              "invalid argument: client");
    EXPECT_EQ(
        exchange_->Order(other, {model::OrderSide::Buy, "btceur", 1, 7000, {}}).error().message,
        "invalid argument: client");
    EXPECT_EQ(exchange_->GetOpened(other, "btceur").error().message, "invalid argument: client");
    EXPECT_EQ(exchange_->GetClosed(other, "btceur").error().message, "invalid argument: client");
    EXPECT_EQ(exchange_->Buy(other, "btceur", book, 1).error().message, "invalid argument: client");
  }
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(BitstampTest, GetBookAggregatesOneSideInOrderOfFirstAppearance) {
  struct Level {
    double price;
    double size;
  };
  const struct {
    const char* bids;
    double agg;
    std::vector<Level> levels;
  } cases[] = {
      {R"([["6999.60", "1.5"], ["7000.40", "0.5"]])", 1, {{7000, 2}}},
      {R"([["6999.10", "1.5"], ["7000.40", "0.5"]])", 1, {{6999, 1.5}, {7000, 0.5}}},
      {R"([["7000.40", "1"], ["6999.10", "2"], ["6999.60", "4"]])", 1, {{7000, 5}, {6999, 2}}},
      {R"([["6504.99", "1"], ["6495.00", "2"], ["6505", "4"]])", 10, {{6500, 3}, {6510, 4}}},
      {R"([])", 1, {}},
  };
  const model::Client client = Private();
  for (const auto& c : cases) {
    fake_.SetOrderBook("btceur", std::string(R"({"timestamp": "1523543859", "bids": )") + c.bids +
                                     R"(, "asks": [["9000.00", "1"]]})");
    auto book = exchange_->GetBook(client, "btceur", model::BookSide::Bids, c.agg);
    ASSERT_TRUE(book.has_value()) << book.error().message;
    ASSERT_EQ(book->size(), c.levels.size()) << c.bids;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ((*book)[i].Price, c.levels[i].price) << c.bids;
      EXPECT_EQ((*book)[i].Size, c.levels[i].size) << c.bids;
      EXPECT_FALSE((*book)[i].Skip);
    }
  }
  auto asks = exchange_->GetBook(client, "btceur", model::BookSide::Asks, 1);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 1u);
  EXPECT_EQ((*asks)[0].Price, 9000);
  fake_.Override("/order_book/btceur/", FakeBitstamp::HtmlPage());
  EXPECT_FALSE(exchange_->GetBook(client, "btceur", model::BookSide::Asks, 1).has_value());
}

TEST_F(BitstampTest, OrderPlacesBuyOrSellAndReturnsTheExchangeRecord) {
  const model::Client client = Private();
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "btceur", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  const std::string id = fake_.OpenOrders().at(0).id;
  EXPECT_EQ(*buy, R"({"id":")" + id +
                      R"(","datetime":"2017-12-01 15:00:00","type":"0",)"
                      R"("price":"7000","amount":"0.25","currency_pair":"BTC/EUR"})");
  auto sell = exchange_->Order(client, {model::OrderSide::Sell, "xrpbtc", 100, 0.00012962, {}});
  ASSERT_TRUE(sell.has_value()) << sell.error().message;
  EXPECT_EQ(fake_.Calls().back().path, "/sell/xrpbtc/");
  EXPECT_EQ(fake_.Calls().back().Value("price"), "0.00012962");
  EXPECT_EQ(fake_.Calls().back().Value("amount"), "100");
  const std::size_t sent = fake_.Calls().size();
  EXPECT_EQ(exchange_->Order(client, {model::OrderSide::None, "btceur", 1, 7000, {}}).value(),
            "null");
  EXPECT_EQ(fake_.Calls().size(), sent);
  fake_.Override("/buy/btceur/",
                 FakeBitstamp::ErrorReply(R"({"__all__": ["You have only 0.00 EUR available."]})"));
  EXPECT_EQ(
      exchange_->Order(client, {model::OrderSide::Buy, "btceur", 1, 7000, {}}).error().message,
      "map[__all__:[You have only 0.00 EUR available.]]");
}

TEST_F(BitstampTest, GetOpenedListsTheMarketsOpenOrders) {
  fake_.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  fake_.AddOpenOrder("etheur", 0, "400.00", "1.00000000");
  fake_.AddOpenOrder("btceur", 1, "7350.00", "0.10000000");
  const model::Client client = Private();
  auto orders = exchange_->GetOpened(client, "btceur");
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  ASSERT_EQ(orders->size(), 2u);
  EXPECT_EQ((*orders)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*orders)[0].Market, "btceur");
  EXPECT_EQ((*orders)[0].Size, 0.25);
  EXPECT_EQ((*orders)[0].Price, 6900);
  EXPECT_EQ((*orders)[0].CreatedAt, system_clock::time_point{});
  EXPECT_EQ((*orders)[1].Side, model::OrderSide::Sell);
}

TEST_F(BitstampTest, GetClosedListsEveryFillWithItsSideAndPositiveSize) {
  const std::string buy = fake_.AddOpenOrder("btceur", 0, "7000.00", "0.30000000");
  const std::string sell = fake_.AddOpenOrder("btceur", 1, "7350.00", "0.50000000");
  fake_.AddTransaction(
      "btceur",
      R"({"fee": "0.00000000", "btc_usd": "0.00", "id": 1134567891, "usd": 0,)"
      R"( "btc": "1.00000000", "datetime": "2017-11-30 18:47:52", "type": "0", "eur": 0})");
  // An order filled in three parts gives three records.
  fake_.Fill(buy, "0.10000000", "2017-12-01 15:00:00");
  fake_.Fill(buy, "0.10000000", "2017-12-01 15:01:00");
  fake_.Fill(buy, "", "2017-12-01 15:02:00.5");
  fake_.Fill(sell, "", "2017-12-01 16:00:00");
  const model::Client client = Private();
  auto closed = exchange_->GetClosed(client, "btceur");
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 4u);  // the deposit has no order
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

TEST_F(BitstampTest, BuyKeepsCancelsAndPlacesByTheLadderRules) {
  const std::string atLadder = fake_.AddOpenOrder("btceur", 0, "6900.00", "0.01000000");
  const std::string small = fake_.AddOpenOrder("btceur", 0, "6500.00", "0.01000000");
  const std::string large = fake_.AddOpenOrder("btceur", 0, "6400.00", "0.50000000");
  const std::string openSell = fake_.AddOpenOrder("btceur", 1, "6800.00", "0.01000000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  ASSERT_TRUE(exchange_->Buy(client, "btceur", ladder, 0.01).has_value());
  EXPECT_TRUE(ladder[0].Skip);
  EXPECT_FALSE(ladder[1].Skip);  // a sell order at a ladder price does not count
  EXPECT_FALSE(ladder[2].Skip);
  // The cancellation comes before any placement.
  EXPECT_THAT(fake_.Paths(), ElementsAre("/open_orders/btceur/", "/cancel_order/", "/buy/btceur/",
                                         "/buy/btceur/"));
  EXPECT_EQ(fake_.Calls()[1].Value("id"), small);
  EXPECT_EQ(fake_.Calls()[2].Value("price"), "6800");
  EXPECT_EQ(fake_.Calls()[3].Value("price"), "6700");
  EXPECT_EQ(fake_.Calls()[3].Value("amount"), "0.01");
  std::vector<std::string> left;
  for (const auto& order : fake_.OpenOrders()) left.push_back(order.id);
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left[0], atLadder);
  EXPECT_EQ(left[1], large);
  EXPECT_EQ(left[2], openSell);
}

TEST_F(BitstampTest, BuyStopsAtTheFirstError) {
  fake_.AddOpenOrder("btceur", 0, "6500.00", "0.01000000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}};
  // A failed cancellation ends the call before anything is placed.
  fake_.OverrideOnce("/cancel_order/", FakeBitstamp::ErrorReply(R"("Order not found")"));
  EXPECT_EQ(exchange_->Buy(client, "btceur", ladder, 0.01).error().message, "Order not found");
  EXPECT_THAT(fake_.Paths(), ElementsAre("/open_orders/btceur/", "/cancel_order/"));
  // A failed placement ends the call; the orders placed before it stay.
  fake_.OverrideOnce(
      "/buy/btceur/",
      FakeBitstamp::Raw(R"({"id": "1", "type": "0", "price": "6900", "amount": "0.01"})"));
  fake_.OverrideOnce("/buy/btceur/", FakeBitstamp::HtmlPage());
  model::Book again{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  auto failed = exchange_->Buy(client, "btceur", again, 0.01);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message.rfind("json: ", 0), 0u);
  const auto paths = fake_.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/buy/btceur/"), 2);
  // The open-order read failing ends the call at once.
  fake_.OverrideOnce("/open_orders/btceur/", FakeBitstamp::ErrorReply(R"("Invalid nonce")"));
  EXPECT_EQ(exchange_->Buy(client, "btceur", again, 0.01).error().message, "Invalid nonce");
}

}  // namespace
