// The CEX.IO adapter against the fake CEX.IO: the pair and precision rules, the markets from the
// currency limits, the prompts of a private client, the conversions into the shared model, book
// aggregation and the ladder rules of Buy.
#include "model/cexio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cexio/client.h"
#include "support/fake_cexio_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeCexIo;

class CexIoTest : public testsupport::FakeCexIoTest {
 protected:
  CexIoTest() {
    services_.prompt = [this](std::string_view name) -> net::Result<std::string> {
      asked_.emplace_back(name);
      if (answers_.empty()) return net::Fail("no answer");
      std::string answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    services_.clock = &clock_;
    services_.out = &out_;
    services_.endpoints.cexioRest = fake_.BaseUrl();
    exchange_ = std::make_unique<model::CexIo>(
        model::ExchangeInfo{"CexIo", "https://cex.io", {fake_.BaseUrl(), ""}, {}, ""}, services_);
  }

  // A private client value, signed with the fake's credentials.
  model::Client Private() {
    answers_ = {testsupport::kCexIoKey, testsupport::kCexIoSecret, testsupport::kCexIoUserName};
    auto client = exchange_->GetClient(true);
    EXPECT_TRUE(client.has_value());
    return client.value_or(model::Client{});
  }

  std::ostringstream out_;
  std::deque<std::string> answers_;
  std::vector<std::string> asked_;
  model::Services services_;
  std::unique_ptr<model::CexIo> exchange_;
};

TEST(CexIoPairs, NamesAndPrecisionsInOneTable) {
  const struct {
    const char* market;
    const char* symbol1;  // null when decodePair rejects the name
    const char* symbol2;
    int prec;
  } cases[] = {
      {"BTC-USD", "BTC", "USD", 2},   {"ETH-EUR", "ETH", "EUR", 4}, {"ETH-BTC", "ETH", "BTC", 8},
      {"BCH-USD", "BCH", "USD", 8},   {"BTCUSD", nullptr, "", 8},   {"", nullptr, "", 8},
      {"BTC-USD-X", "BTC", "USD", 2}, {"btc-usd", "btc", "usd", 8}, {"ETH-", "ETH", "", 4},
  };
  for (const auto& c : cases) {
    auto pair = model::decodePair(c.market);
    if (c.symbol1 == nullptr) {
      ASSERT_FALSE(pair.has_value()) << c.market;
      EXPECT_EQ(pair.error().message, std::string("Invalid market pair: ") + c.market);
    } else {
      ASSERT_TRUE(pair.has_value()) << c.market;
      EXPECT_EQ(pair->symbol1, c.symbol1) << c.market;
      EXPECT_EQ(pair->symbol2, c.symbol2) << c.market;
    }
    EXPECT_EQ(model::CexIoPrecision(c.market), c.prec) << c.market;
  }
  EXPECT_EQ(model::encodePair("BTC", "USD"), "BTC-USD");
}

TEST_F(CexIoTest, MarketsComeFromTheCurrencyLimits) {
  fake_.SetPairs({{"BTC", "USD"}, {"ETH", "BTC"}, {"GHS", "BTC"}});
  const auto markets = exchange_->GetMarkets();
  ASSERT_EQ(markets.size(), 3u);
  EXPECT_EQ(markets[0].Name, "BTC-USD");
  EXPECT_EQ(markets[0].Base, model::Currency::BTC);
  EXPECT_EQ(markets[0].Quote, model::Currency::USD);
  EXPECT_EQ(markets[1].Name, "ETH-BTC");
  EXPECT_EQ(markets[1].Base, model::Currency::ETH);
  EXPECT_EQ(markets[2].Base, model::Currency::None);  // a symbol of no known currency
  EXPECT_TRUE(exchange_->IsMarket("ETH-BTC"));
  EXPECT_FALSE(exchange_->IsMarket("eth-btc"));
  EXPECT_FALSE(exchange_->IsMarket("ETHBTC"));
  // Every look-up asks the exchange; a failed one knows no market.
  fake_.Override("currency_limits", FakeCexIo::HtmlPage(502));
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_FALSE(exchange_->IsMarket("BTC-USD"));
  EXPECT_EQ(fake_.Paths().size(), 6u);
  EXPECT_EQ(exchange_->GetInfo().Name, "CexIo");
  // The client is not used for the precision: any value does.
  EXPECT_EQ(exchange_->GetPrec(model::Client{42}, "BTC-EUR"), 2);
}

TEST_F(CexIoTest, PrivateClientAsksForTheCredentialsInOrder) {
  const model::Client client = Private();
  EXPECT_THAT(asked_, ElementsAre("API key", "API secret", "CEX.IO username"));
  ASSERT_TRUE(exchange_->GetOpened(client, "BTC-EUR").has_value());
  EXPECT_EQ(fake_.Calls().at(0).Value("key"), "KEY");  // and the fake checked the signature
  answers_ = {"KEY"};
  auto failed = exchange_->GetClient(true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "no answer");
}

TEST_F(CexIoTest, TickerAndHighAreReadWithoutCredentials) {
  fake_.SetTicker("BTC/EUR", "7000.10", "7250");
  EXPECT_EQ(exchange_->GetTicker("BTC-EUR").value(), 7000.10);
  EXPECT_EQ(exchange_->Get24hHigh("BTC-EUR").value(), 7250);
  EXPECT_EQ(exchange_->GetTicker("XRP-EUR").error().message, "Invalid Symbols Pair");
  EXPECT_THAT(fake_.Paths(), ElementsAre("ticker/BTC/EUR", "ticker/BTC/EUR", "ticker/XRP/EUR"));
  // A name without a hyphen fails before any request.
  EXPECT_EQ(exchange_->GetTicker("BTCUSD").error().message, "Invalid market pair: BTCUSD");
  EXPECT_EQ(exchange_->Get24hHigh("BTCUSD").error().message, "Invalid market pair: BTCUSD");
  EXPECT_EQ(fake_.Paths().size(), 3u);
  EXPECT_THAT(asked_, IsEmpty());
}

TEST_F(CexIoTest, OperationsRefuseAClientOfAnotherKindOrAnInvalidPairBeforeAnyRequest) {
  const model::Client others[] = {model::Client{}, model::Client{42},
                                  model::Client{std::shared_ptr<cexio::Client>{}}};
  for (const auto& other : others) {
    model::Book book{{7000, 0, false}};
    EXPECT_EQ(exchange_->GetBook(other, "BTC-EUR", model::BookSide::Bids, 1).error().message,
              "invalid argument: client");
    EXPECT_EQ(
        exchange_->Order(other, {model::OrderSide::Buy, "BTC-EUR", 1, 7000, {}}).error().message,
        "invalid argument: client");
    EXPECT_EQ(exchange_->GetOpened(other, "BTC-EUR").error().message, "invalid argument: client");
    EXPECT_EQ(exchange_->GetClosed(other, "BTC-EUR").error().message, "invalid argument: client");
    EXPECT_EQ(exchange_->Buy(other, "BTC-EUR", book, 1).error().message,
              "invalid argument: client");
  }
  const model::Client client = Private();
  model::Book book{{7000, 0, false}};
  const std::string invalid = "Invalid market pair: BTCEUR";
  EXPECT_EQ(exchange_->GetBook(client, "BTCEUR", model::BookSide::Bids, 1).error().message,
            invalid);
  EXPECT_EQ(
      exchange_->Order(client, {model::OrderSide::Buy, "BTCEUR", 1, 7000, {}}).error().message,
      invalid);
  EXPECT_EQ(exchange_->GetOpened(client, "BTCEUR").error().message, invalid);
  EXPECT_EQ(exchange_->GetClosed(client, "BTCEUR").error().message, invalid);
  EXPECT_EQ(exchange_->Buy(client, "BTCEUR", book, 1).error().message, invalid);
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(CexIoTest, GetBookAggregatesOneSideInOrderOfFirstAppearance) {
  struct Level {
    double price;
    double size;
  };
  const struct {
    const char* bids;
    double agg;
    std::vector<Level> levels;
  } cases[] = {
      {"[[6999.60, 1.5], [7000.40, 0.5]]", 1, {{7000, 2}}},
      {"[[6999.10, 1.5], [7000.40, 0.5]]", 1, {{6999, 1.5}, {7000, 0.5}}},
      {"[[6504.99, 1], [6495.00, 2], [6505, 4]]", 10, {{6500, 3}, {6510, 4}}},
      {"[[7000], [6990, 1, 5]]", 10, {{6990, 1}}},  // a short entry is left out
      {"[]", 1, {}},
  };
  const model::Client client = Private();
  for (const auto& c : cases) {
    fake_.SetOrderBook("BTC/USD", std::string(R"({"timestamp": 1513173506, "bids": )") + c.bids +
                                      R"(, "asks": [[9000.00, 1]], "pair": "BTC:USD"})");
    auto book = exchange_->GetBook(client, "BTC-USD", model::BookSide::Bids, c.agg);
    ASSERT_TRUE(book.has_value()) << book.error().message;
    ASSERT_EQ(book->size(), c.levels.size()) << c.bids;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ((*book)[i].Price, c.levels[i].price) << c.bids;
      EXPECT_EQ((*book)[i].Size, c.levels[i].size) << c.bids;
    }
  }
  auto asks = exchange_->GetBook(client, "BTC-USD", model::BookSide::Asks, 1);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 1u);
  EXPECT_EQ((*asks)[0].Price, 9000);
}

TEST_F(CexIoTest, OrderPlacesBuyOrSellAndReturnsTheExchangeRecord) {
  const model::Client client = Private();
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "BTC-EUR", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  const std::string id = fake_.OpenOrders().at(0).id;
  EXPECT_EQ(*buy, R"({"id":")" + id +
                      R"(","type":"buy","price":"7000","amount":"0.25","pending":"0.25",)"
                      R"("symbol1":"","symbol2":""})");
  auto sell = exchange_->Order(client, {model::OrderSide::Sell, "ETH-BTC", 1.5, 0.05012, {}});
  ASSERT_TRUE(sell.has_value()) << sell.error().message;
  EXPECT_EQ(fake_.Calls().back().path, "place_order/ETH/BTC");
  EXPECT_EQ(fake_.Calls().back().Value("type"), "sell");
  EXPECT_EQ(fake_.Calls().back().Value("price"), "0.05012");
  EXPECT_EQ(fake_.Calls().back().Value("amount"), "1.5");
  const std::size_t sent = fake_.Calls().size();
  EXPECT_EQ(exchange_->Order(client, {model::OrderSide::None, "BTC-EUR", 1, 7000, {}}).value(),
            "null");
  EXPECT_EQ(fake_.Calls().size(), sent);
  fake_.Override("place_order/BTC/EUR",
                 FakeCexIo::ErrorReply("Error: Place order error: Insufficient funds."));
  EXPECT_EQ(
      exchange_->Order(client, {model::OrderSide::Buy, "BTC-EUR", 1, 7000, {}}).error().message,
      "Error: Place order error: Insufficient funds.");
}

TEST_F(CexIoTest, OpenAndExecutedOrdersOfAPairInTheSharedModel) {
  fake_.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.25000000");
  fake_.AddOpenOrder("ETH", "EUR", "buy", "400", "1.00000000");
  const std::string sell = fake_.AddOpenOrder("BTC", "EUR", "sell", "7350", "0.10000000");
  fake_.AddArchived("BTC/EUR", R"({"id": "1", "type": "convert", "price": "1", "amount": "2",)"
                               R"( "symbol1": "BTC", "symbol2": "EUR", "status": "d"})");
  fake_.Fill(sell);
  const model::Client client = Private();
  auto open = exchange_->GetOpened(client, "BTC-EUR");
  ASSERT_TRUE(open.has_value()) << open.error().message;
  ASSERT_EQ(open->size(), 1u);
  EXPECT_EQ((*open)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*open)[0].Market, "BTC-EUR");
  EXPECT_EQ((*open)[0].Size, 0.25);
  EXPECT_EQ((*open)[0].Price, 6900);
  EXPECT_EQ((*open)[0].CreatedAt, std::chrono::system_clock::time_point{});
  auto closed = exchange_->GetClosed(client, "BTC-EUR");
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 2u);
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*closed)[0].Size, 0.1);
  EXPECT_EQ((*closed)[0].Price, 7350);
  EXPECT_EQ((*closed)[1].Side, model::OrderSide::None);
  EXPECT_THAT(fake_.Paths(), ElementsAre("open_orders/BTC/EUR", "archived_orders/BTC/EUR"));
}

TEST_F(CexIoTest, BuyKeepsCancelsAndPlacesByTheLadderRules) {
  const std::string atLadder = fake_.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.01000000");
  const std::string small = fake_.AddOpenOrder("BTC", "EUR", "buy", "6500", "0.01000000");
  const std::string large = fake_.AddOpenOrder("BTC", "EUR", "buy", "6400", "0.50000000");
  const std::string openSell = fake_.AddOpenOrder("BTC", "EUR", "sell", "6800", "0.01000000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  ASSERT_TRUE(exchange_->Buy(client, "BTC-EUR", ladder, 0.01).has_value());
  EXPECT_TRUE(ladder[0].Skip);
  EXPECT_FALSE(ladder[1].Skip);  // a sell order at a ladder price does not count
  EXPECT_FALSE(ladder[2].Skip);
  // The cancellation comes before any placement.
  EXPECT_THAT(fake_.Paths(), ElementsAre("open_orders/BTC/EUR", "cancel_order/",
                                         "place_order/BTC/EUR", "place_order/BTC/EUR"));
  EXPECT_EQ(fake_.Calls()[1].Value("id"), small);
  EXPECT_EQ(fake_.Calls()[2].Value("price"), "6800");
  EXPECT_EQ(fake_.Calls()[3].Value("price"), "6700");
  EXPECT_EQ(fake_.Calls()[3].Value("amount"), "0.01");
  EXPECT_EQ(fake_.Calls()[3].Value("type"), "buy");
  std::vector<std::string> left;
  for (const auto& order : fake_.OpenOrders()) left.push_back(order.id);
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left[0], atLadder);
  EXPECT_EQ(left[1], large);
  EXPECT_EQ(left[2], openSell);
}

TEST_F(CexIoTest, BuyStopsAtTheFirstError) {
  fake_.AddOpenOrder("BTC", "EUR", "buy", "6500", "0.01000000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}};
  // A failed cancellation ends the call before anything is placed.
  fake_.OverrideOnce("cancel_order/", FakeCexIo::ErrorReply("Error: Order not found"));
  EXPECT_EQ(exchange_->Buy(client, "BTC-EUR", ladder, 0.01).error().message,
            "Error: Order not found");
  EXPECT_THAT(fake_.Paths(), ElementsAre("open_orders/BTC/EUR", "cancel_order/"));
  // A failed placement ends the call; the orders placed before it stay.
  fake_.OverrideOnce(
      "place_order/BTC/EUR",
      FakeCexIo::Raw(R"({"id": "1", "type": "buy", "price": "6900", "amount": "1"})"));
  fake_.OverrideOnce("place_order/BTC/EUR", FakeCexIo::HtmlPage());
  model::Book again{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  auto failed = exchange_->Buy(client, "BTC-EUR", again, 0.01);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message.rfind("json: ", 0), 0u);
  const auto paths = fake_.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "place_order/BTC/EUR"), 2);
}

}  // namespace
