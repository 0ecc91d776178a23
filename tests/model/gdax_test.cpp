// The GDAX adapter against the fake GDAX: the markets and the cached product list behind
// GetPrec, the prompts of a private client, the conversions into the shared model, book
// aggregation, the ladder rules of Buy, and the sandbox endpoint.
#include "model/gdax.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "support/fake_gdax_rest.h"
#include "support/test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeGdaxRest;
using testsupport::FakeResponse;
using namespace std::chrono;

constexpr char kSecret[] = "ZGlwaGFydmVzdGVyIHRlc3Qgc2VjcmV0LCAzMiBiISE=";
constexpr char kKey[] = "a1b2c3d4e5f6a7b8";
constexpr char kPassphrase[] = "p4ssphr4se";

class GdaxTest : public ::testing::Test {
 protected:
  GdaxTest() {
    services_.prompt = [this](std::string_view name) -> net::Result<std::string> {
      asked_.emplace_back(name);
      if (answers_.empty()) return net::Fail("no answer");
      std::string answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    services_.clock = &clock_;
    services_.out = &out_;
    services_.endpoints.gdaxRest = fake_.BaseUrl();
    exchange_ = std::make_unique<model::Gdax>(
        model::ExchangeInfo{"GDAX", "https://www.gdax.com", {fake_.BaseUrl(), ""}, {}, "USA"},
        services_);
  }

  void TearDown() override { EXPECT_THAT(fake_.Problems(), IsEmpty()); }

  // A private client value, signed with the fake's credentials.
  model::Client Private() {
    answers_ = {kSecret, kKey, kPassphrase};
    auto client = exchange_->GetClient(true);
    EXPECT_TRUE(client.has_value());
    return client.value_or(model::Client{});
  }

  std::size_t Count(const std::string& request) const {
    const auto requests = fake_.Requests();
    return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), request));
  }

  testsupport::TestClock clock_{sys_days{year{2017} / December / 1} + hours{15}};
  FakeGdaxRest fake_{{kSecret, kKey, kPassphrase}};
  std::ostringstream out_;
  std::deque<std::string> answers_;
  std::vector<std::string> asked_;
  model::Services services_;
  std::unique_ptr<model::Gdax> exchange_;
};

TEST_F(GdaxTest, MarketsComeFromTheProductListEveryTime) {
  const auto markets = exchange_->GetMarkets();
  ASSERT_EQ(markets.size(), 6u);
  EXPECT_EQ(markets[0].Name, "BTC-EUR");
  EXPECT_EQ(markets[0].Base, model::Currency::BTC);
  EXPECT_EQ(markets[0].Quote, model::Currency::EUR);
  EXPECT_EQ(markets[3].Name, "ETH-BTC");
  EXPECT_EQ(markets[3].Quote, model::Currency::BTC);
  EXPECT_TRUE(exchange_->IsMarket("LTC-BTC"));
  EXPECT_FALSE(exchange_->IsMarket("btc-eur"));
  EXPECT_EQ(Count("GET /products"), 3u);
  // A currency the model does not know is none; sizes that are no decimal numbers spoil the
  // whole list, which IsMarket does not need.
  fake_.SetProducts(
      R"([{"id": "BTC-GBP", "base_currency": "BTC", "quote_currency": "GBP",)"
      R"( "base_min_size": "0.01", "base_max_size": "10000", "quote_increment": "0.01"}])");
  EXPECT_EQ(exchange_->GetMarkets().at(0).Quote, model::Currency::None);
  fake_.SetProducts(R"([{"id": "BTC-EUR", "base_currency": "BTC", "quote_currency": "EUR",)"
                    R"( "base_min_size": "min", "quote_increment": "0.01"}])");
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_TRUE(exchange_->IsMarket("BTC-EUR"));
  fake_.Override("/products", FakeGdaxRest::ErrorReply(500, "Internal server error"));
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_FALSE(exchange_->IsMarket("BTC-EUR"));
  EXPECT_THAT(asked_, IsEmpty());
}

TEST_F(GdaxTest, PrecisionComesFromTheProductListFetchedOnce) {
  fake_.SetProducts(
      R"([{"id": "BTC-EUR", "quote_increment": "0.01"}, {"id": "ETH-BTC", "quote_increment": "0.00001"},)"
      R"( {"id": "XRP-EUR", "quote_increment": "1"}, {"id": "LTC-EUR", "quote_increment": "0.10"}]
    )");
  // The list cannot be read at first: the default, and nothing is kept.
  fake_.OverrideOnce("/products", FakeGdaxRest::ErrorReply(503, "Service Unavailable"));
  const model::Client client = exchange_->GetClient(false).value();
  EXPECT_EQ(exchange_->GetPrec(client, "BTC-EUR"), 5);
  const struct {
    const char* market;
    int prec;
  } cases[] = {{"BTC-EUR", 2}, {"ETH-BTC", 5}, {"XRP-EUR", 5}, {"LTC-EUR", 2}, {"BCH-EUR", 5}};
  for (const auto& c : cases) EXPECT_EQ(exchange_->GetPrec(client, c.market), c.prec) << c.market;
  EXPECT_EQ(Count("GET /products"), 2u);
  // A value that holds no GDAX client cannot fetch, but the kept list serves it.
  EXPECT_EQ(exchange_->GetPrec(model::Client{42}, "BTC-EUR"), 2);
  model::Gdax fresh(exchange_->GetInfo(), services_);
  EXPECT_EQ(fresh.GetPrec(model::Client{42}, "BTC-EUR"), 5);
  EXPECT_EQ(Count("GET /products"), 2u);
}

TEST_F(GdaxTest, PrivateClientAsksForTheCredentialsInOrder) {
  const model::Client client = Private();
  EXPECT_THAT(asked_, ElementsAre("API secret", "API key", "GDAX passphrase"));
  ASSERT_TRUE(exchange_->GetOpened(client, "BTC-EUR").has_value());
  EXPECT_EQ(fake_.Calls().at(0).key, kKey);  // and the fake checked the signature
}

TEST_F(GdaxTest, GetClientStopsAtAPromptErrorOrASecretThatIsNotBase64) {
  answers_ = {kSecret};
  auto client = exchange_->GetClient(true);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, "no answer");
  EXPECT_THAT(asked_, ElementsAre("API secret", "API key"));
  answers_ = {"my-secret!", kKey, kPassphrase};
  client = exchange_->GetClient(true);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, "gdax: the API secret is not valid Base64");
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(GdaxTest, TickerAndHighAreReadWithAPublicClient) {
  fake_.SetTicker("BTC-EUR", "6543.21");
  fake_.SetHigh("BTC-EUR", "6999.99000000");
  EXPECT_EQ(exchange_->GetTicker("BTC-EUR").value(), 6543.21);
  EXPECT_EQ(exchange_->Get24hHigh("BTC-EUR").value(), 6999.99);
  EXPECT_EQ(exchange_->GetTicker("XYZ-EUR").error().message, "NotFound");
  EXPECT_EQ(exchange_->Get24hHigh("XYZ-EUR").error().message, "NotFound");
  for (const auto& call : fake_.Calls()) EXPECT_EQ(call.key, "");
  EXPECT_THAT(asked_, IsEmpty());
}

TEST_F(GdaxTest, OperationsRefuseAClientOfAnotherKindBeforeAnyRequest) {
  const model::Client others[] = {model::Client{}, model::Client{42},
                                  model::Client{std::shared_ptr<gdax::GdaxClient>{}}};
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
    EXPECT_EQ(exchange_->GetPrec(other, "BTC-EUR"), 5);
  }
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(GdaxTest, GetBookAggregatesTheLevelThreeBookAtDoublePrecision) {
  fake_.SetBook("BTC-EUR",
                R"({"sequence": 3,)"
                R"( "bids": [["100.2", "1.0", "o1"], ["100.4", "2.0", "o2"],)"
                R"( ["99.8", "0.5", "o3"], ["101.1", "0.1", "o4"], ["100.9", "0.2", "o5"]],)"
                R"( "asks": [["101.5", "0.25", "o6"]]})");
  const model::Client client = exchange_->GetClient(false).value();
  auto bids = exchange_->GetBook(client, "BTC-EUR", model::BookSide::Bids, 0.5);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 3u);
  EXPECT_EQ((*bids)[0].Price, 100.0);
  EXPECT_EQ((*bids)[0].Size, 1.5);
  EXPECT_EQ((*bids)[1].Price, 100.5);
  EXPECT_EQ((*bids)[1].Size, 2.0);
  EXPECT_EQ((*bids)[2].Price, 101.0);
  // Sizes summed as doubles: 0.1 + 0.2, without single-precision noise.
  EXPECT_EQ((*bids)[2].Size, 0.1 + 0.2);
  auto asks = exchange_->GetBook(client, "BTC-EUR", model::BookSide::Asks, 0.5);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 1u);
  EXPECT_EQ((*asks)[0].Size, 0.25);
  EXPECT_EQ(fake_.Requests().at(0), "GET /products/BTC-EUR/book?level=3");
  fake_.Override("/products/BTC-EUR/book", FakeResponse::Json(R"({"bids": [["1", 2, "o"]]})"));
  EXPECT_EQ(exchange_->GetBook(client, "BTC-EUR", model::BookSide::Bids, 1).error().message,
            "Expected string");
}

TEST_F(GdaxTest, OrderPlacesALimitOrderAndReturnsGdaxRecord) {
  const model::Client client = Private();
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "BTC-EUR", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  EXPECT_EQ(fake_.Calls().at(0).body,
            R"({"type":"limit","size":"0.25","side":"buy","product_id":"BTC-EUR","price":"7000",)"
            R"("id":"","created_at":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(*buy, R"({"type":"limit","size":"0.25","side":"buy","product_id":"BTC-EUR",)"
                  R"("stp":"dc","price":"7000","time_in_force":"GTC","id":")" +
                      fake_.Orders().at(0).id +
                      R"(","status":"pending","created_at":"2016-12-08T20:02:28.53864Z"})");
  // An order without a side sends an empty one, and GDAX's refusal is the error.
  auto none = exchange_->Order(client, {model::OrderSide::None, "BTC-EUR", 1, 7000, {}});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "Invalid side");
  EXPECT_THAT(fake_.Calls().at(1).body, HasSubstr(R"("size":"1","side":"","product_id")"));
}

TEST_F(GdaxTest, GetOpenedKeepsTheMarketsOrdersOfEveryPage) {
  fake_.SetPageSize(2);
  fake_.AddOrder("BTC-EUR", "buy", "6900.00000000", "0.25000000");
  fake_.AddOrder("ETH-EUR", "buy", "400.00000000", "1.00000000");
  fake_.AddOrder("BTC-EUR", "sell", "7350.00000000", "0.10000000");
  const model::Client client = Private();
  auto orders = exchange_->GetOpened(client, "BTC-EUR");
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  ASSERT_EQ(orders->size(), 2u);  // newest first, as GDAX lists them
  EXPECT_EQ((*orders)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*orders)[0].Price, 7350);
  EXPECT_EQ((*orders)[1].Side, model::OrderSide::Buy);
  EXPECT_EQ((*orders)[1].Market, "BTC-EUR");
  EXPECT_EQ((*orders)[1].Size, 0.25);
  EXPECT_EQ((*orders)[1].Price, 6900);
  EXPECT_EQ((*orders)[1].CreatedAt, sys_days{year{2016} / December / 8} + hours{20} + minutes{2} +
                                        seconds{28} + microseconds{538640});
  EXPECT_EQ(Count("GET /orders?status=open"), 1u);
  EXPECT_EQ(Count("GET /orders?after=2&status=open"), 1u);
  fake_.Override("/orders", FakeGdaxRest::ErrorReply(400, "invalid signature"));
  EXPECT_EQ(exchange_->GetOpened(client, "BTC-EUR").error().message, "invalid signature");
}

TEST_F(GdaxTest, GetClosedGivesOneOrderPerFill) {
  fake_.SetPageSize(1);
  const std::string buy = fake_.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
  const std::string other = fake_.AddOrder("ETH-EUR", "buy", "400.00", "1.0");
  const std::string sell = fake_.AddOrder("BTC-EUR", "sell", "6300.00", "0.2");
  fake_.Fill(buy, "0.2");
  fake_.Fill(other);
  fake_.Fill(buy);
  fake_.Fill(sell);
  const model::Client client = Private();
  auto closed = exchange_->GetClosed(client, "BTC-EUR");
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 3u);
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*closed)[0].Price, 6300);
  EXPECT_EQ((*closed)[1].Size, 0.3);
  EXPECT_EQ((*closed)[2].Size, 0.2);
  EXPECT_EQ((*closed)[2].Side, model::OrderSide::Buy);
  EXPECT_EQ((*closed)[2].Market, "BTC-EUR");
  EXPECT_EQ((*closed)[2].CreatedAt, sys_days{year{2014} / November / 7} + hours{22} + minutes{19} +
                                        seconds{28} + microseconds{578544});
  EXPECT_EQ(fake_.Requests().at(0), "GET /fills?product_id=BTC-EUR");
}

TEST_F(GdaxTest, BuyKeepsCancelsAndPlacesByTheLadderRules) {
  const std::string atLadder = fake_.AddOrder("BTC-EUR", "buy", "6900.00000000", "0.01000000");
  const std::string small = fake_.AddOrder("BTC-EUR", "buy", "6500.00000000", "0.01000000");
  const std::string large = fake_.AddOrder("BTC-EUR", "buy", "6400.00000000", "0.50000000");
  const std::string openSell = fake_.AddOrder("BTC-EUR", "sell", "6800.00000000", "0.01000000");
  const std::string otherMarket = fake_.AddOrder("ETH-EUR", "buy", "6700.00000000", "0.01");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  ASSERT_TRUE(exchange_->Buy(client, "BTC-EUR", ladder, 0.01).has_value());
  EXPECT_TRUE(ladder[0].Skip);
  EXPECT_FALSE(ladder[1].Skip);  // a sell order at a ladder price does not count
  EXPECT_FALSE(ladder[2].Skip);  // nor does an order of another market
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /orders?status=open", "DELETE /orders/" + small,
                          "GET /orders?after=1&status=open", "POST /orders", "POST /orders"));
  const auto calls = fake_.Calls();
  EXPECT_THAT(calls[3].body,
              HasSubstr(R"("size":"0.01","side":"buy","product_id":"BTC-EUR","price":"6800")"));
  EXPECT_THAT(calls[4].body, HasSubstr(R"("price":"6700")"));
  std::vector<std::string> open;
  for (const auto& order : fake_.OpenOrders()) open.push_back(order.id);
  ASSERT_EQ(open.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(open.begin(), open.begin() + 4),
              ElementsAre(atLadder, large, openSell, otherMarket));
}

TEST_F(GdaxTest, BuyStopsAtTheFirstError) {
  const std::string small = fake_.AddOrder("BTC-EUR", "buy", "6500.00", "0.01");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}};
  // A failed cancellation ends the call before anything is placed.
  fake_.OverrideOnce("/orders/" + small, FakeGdaxRest::ErrorReply(400, "Order already done"));
  EXPECT_EQ(exchange_->Buy(client, "BTC-EUR", ladder, 0.01).error().message, "Order already done");
  EXPECT_THAT(fake_.Requests(), ElementsAre("GET /orders?status=open", "DELETE /orders/" + small));
  // A failed placement ends the call; the orders placed before it stay.
  model::Book again{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  fake_.SetPageSize(100);
  fake_.ClearOverrides();
  auto first = exchange_->Buy(client, "BTC-EUR", again, 0.01);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  model::Book more{{6600, 3, false}, {6550, 2, false}};
  fake_.OverrideOnce("POST /orders", FakeGdaxRest::ErrorReply(400, "Insufficient funds"));
  EXPECT_EQ(exchange_->Buy(client, "BTC-EUR", more, 0.01).error().message, "Insufficient funds");
  EXPECT_EQ(fake_.Requests().back(), "POST /orders");
}

TEST_F(GdaxTest, SandboxClientsUseTheSandboxRestEndpoint) {
  FakeGdaxRest sandbox({kSecret, kKey, kPassphrase});
  services_.endpoints.gdaxRestSandbox = sandbox.BaseUrl();
  auto client = exchange_->NewClient(kSecret, kKey, kPassphrase, true);
  const std::string id = sandbox.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
  ASSERT_TRUE(client->FetchOrder(id).has_value());
  auto markets = exchange_->FetchMarkets(*client);
  ASSERT_TRUE(markets.has_value()) << markets.error().message;
  EXPECT_EQ(markets->size(), 6u);
  EXPECT_EQ(exchange_->GetPrec(model::Client(client), "ETH-BTC"), 5);
  EXPECT_EQ(sandbox.Requests().size(), 3u);
  EXPECT_THAT(sandbox.Problems(), IsEmpty());
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

}  // namespace
