// What the GDAX adapter alone does, against the fake GDAX: the markets and the cached product
// list behind GetPrec, a secret that must be Base64, public data sent unsigned, the level-3 book,
// GDAX's order record, paged order lists, one closed order per fill, and the sandbox endpoint.
// What every adapter does is in adapter_contract_test.cpp.
#include "model/gdax/adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/endpoint.h"
#include "model/gdax/rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeGdaxRest;
using testsupport::FakeResponse;
using namespace std::chrono;

// The sandbox test gives these three values both to its own fake server and to the client it
// makes, so that the two sides agree on the credentials.
constexpr const char* kSecret = modeltest::kGdaxSecret;
constexpr const char* kKey = modeltest::kGdaxKey;
constexpr const char* kPassphrase = modeltest::kGdaxPassphrase;

// Gives each test the rig's fake server and the adapter wired to it. Both members below only refer
// into rig_, which belongs to the base class and is therefore built before them and destroyed
// after them.
class GdaxTest : public modeltest::RigTest<modeltest::GdaxRig> {
 protected:
  model::Client Private() { return rig_.Private(); }

  // Compares the whole request line, query included, so the first page of a listing and a later
  // page with a cursor are counted apart.
  std::size_t Count(const std::string& request) const {
    const auto requests = fake_.Requests();
    return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), request));
  }

  FakeGdaxRest& fake_ = rig_.Fake();
  model::Gdax* exchange_ = &rig_.Adapter();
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
  // One GetMarkets and two IsMarket calls make three fetches: neither keeps the list, unlike
  // GetPrec.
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
  // A failed fetch is not reported as an error by these two: it shows as an empty list and as an
  // unknown market.
  fake_.Override("/products", FakeGdaxRest::ErrorReply(500, "Internal server error"));
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_FALSE(exchange_->IsMarket("BTC-EUR"));
  // The product list is public, so nothing above may ask the user for credentials.
  EXPECT_THAT(rig_.Asked(), IsEmpty());
}

TEST_F(GdaxTest, PrecisionComesFromTheProductListFetchedOnce) {
  // The precision is the number of digits after the point in quote_increment, trailing zeros
  // included: "0.01" and "0.10" both give 2, "0.00001" gives 5. "1" has no such digits and gets
  // the default 5, as does a market that is not listed, such as BCH-EUR.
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
  // The failed fetch and the first one that succeeded; all five lookups above were served by that
  // second list.
  EXPECT_EQ(Count("GET /products"), 2u);
  // A value that holds no GDAX client cannot fetch, but the kept list serves it.
  EXPECT_EQ(exchange_->GetPrec(model::Client{42}, "BTC-EUR"), 2);
  // The list is kept per adapter: a new one starts without it, and as 42 is no client to fetch
  // with, it falls back to the default and sends nothing.
  model::Gdax fresh(exchange_->GetInfo(), rig_.Services());
  EXPECT_EQ(fresh.GetPrec(model::Client{42}, "BTC-EUR"), 5);
  EXPECT_EQ(Count("GET /products"), 2u);
}

TEST_F(GdaxTest, GetClientRefusesASecretThatIsNotBase64) {
  // The answers are given as secret, key, passphrase. The exclamation mark is outside the Base64
  // alphabet, so decoding fails while the client is being made, before any request goes out.
  rig_.Answer({"my-secret!", kKey, kPassphrase});
  auto client = exchange_->GetClient(true);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, "gdax: the API secret is not valid Base64");
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(GdaxTest, PublicDataIsSentWithoutAKey) {
  EXPECT_TRUE(exchange_->GetTicker("BTC-EUR").has_value());
  EXPECT_TRUE(exchange_->Get24hHigh("BTC-EUR").has_value());
  // Makes sure that both calls were recorded, since the loop below would pass on an empty list.
  ASSERT_EQ(fake_.Calls().size(), 2u);
  for (const auto& call : fake_.Calls()) EXPECT_EQ(call.key, "");
}

TEST_F(GdaxTest, PrecisionOfAClientOfAnotherKindIsTheDefault) {
  // An empty value, a value of another type, and the right pointer type holding null. The last one
  // passes a check of the type alone, so the pointer must be tested too before it is used.
  const model::Client others[] = {model::Client{}, model::Client{42},
                                  model::Client{std::shared_ptr<gdax::GdaxClient>{}}};
  for (const auto& other : others) EXPECT_EQ(exchange_->GetPrec(other, "BTC-EUR"), 5);
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

TEST_F(GdaxTest, GetBookReadsTheLevelThreeBook) {
  const model::Client client = exchange_->GetClient(false).value();
  ASSERT_TRUE(exchange_->GetBook(client, "BTC-EUR", model::BookSide::Bids, 0.5).has_value());
  EXPECT_EQ(fake_.Requests().at(0), "GET /products/BTC-EUR/book?level=3");
  // The size is a bare number where GDAX sends decimal strings. One such entry fails the whole
  // read, and the decoder's message comes through unchanged.
  fake_.Override("/products/BTC-EUR/book", FakeResponse::Json(R"({"bids": [["1", 2, "o"]]})"));
  EXPECT_EQ(exchange_->GetBook(client, "BTC-EUR", model::BookSide::Bids, 1).error().message,
            "Expected string");
}

TEST_F(GdaxTest, OrderPlacesALimitOrderAndReturnsGdaxRecord) {
  const model::Client client = Private();
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "BTC-EUR", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  // The numbers go out as short decimal strings, 0.25 and 7000. The id and creation time are
  // written although they are unset, as an empty string and the first instant of year 1.
  EXPECT_EQ(fake_.Calls().at(0).body,
            R"({"type":"limit","size":"0.25","side":"buy","product_id":"BTC-EUR","price":"7000",)"
            R"("id":"","created_at":"0001-01-01T00:00:00Z"})");
  // The result is the record from GDAX's reply, not the request: it has the id the server gave,
  // its status and its defaults for stp and time_in_force.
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
  // Three orders in pages of two: the newest, the BTC-EUR sell, comes with the ETH-EUR buy, and
  // the BTC-EUR buy is alone on the second page. The requests name no product, so the adapter
  // itself drops the ETH-EUR order.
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
  // The fraction .53864 has five digits and means 538640 microseconds; read as a plain integer it
  // would be wrong.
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
  // Fills 0.2 of the 0.5; the later call without an amount fills the remaining 0.3. Newest first,
  // BTC-EUR then lists the sell of 0.2, the buy of 0.3 and the buy of 0.2.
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
  // This is the time of the fill, not the 2016 time at which the fake's orders are created.
  EXPECT_EQ((*closed)[2].CreatedAt, sys_days{year{2014} / November / 7} + hours{22} + minutes{19} +
                                        seconds{28} + microseconds{578544});
  // Here the server picks the product, by the query, whereas open orders are filtered after they
  // arrive.
  EXPECT_EQ(fake_.Requests().at(0), "GET /fills?product_id=BTC-EUR");
}

TEST_F(GdaxTest, BuyReadsTheNextPageOfOpenOrdersAfterTheCancellations) {
  const std::string small = fake_.AddOrder("BTC-EUR", "buy", "6500.00000000", "0.01000000");
  const model::Client client = Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}};
  ASSERT_TRUE(exchange_->Buy(client, "BTC-EUR", ladder, 0.01).has_value());
  // The exact sequence matters: the orders of one page are cancelled before the next page is asked
  // for, and nothing is placed until the listing has ended. The two POST requests are one for each
  // entry of the ladder.
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /orders?status=open", "DELETE /orders/" + small,
                          "GET /orders?after=1&status=open", "POST /orders", "POST /orders"));
}

TEST_F(GdaxTest, SandboxClientsUseTheSandboxRestEndpoint) {
  FakeGdaxRest sandbox({kSecret, kKey, kPassphrase});
  // The adapter exists already, so it must look this address up when it makes the client; set it
  // before NewClient.
  rig_.Services().endpoints.Set(gdax::kRestSandboxEndpoint, sandbox.BaseUrl());
  auto client = exchange_->NewClient(kSecret, kKey, kPassphrase, true);
  const std::string id = sandbox.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
  ASSERT_TRUE(client->FetchOrder(id).has_value());
  auto markets = exchange_->FetchMarkets(*client);
  ASSERT_TRUE(markets.has_value()) << markets.error().message;
  EXPECT_EQ(markets->size(), 6u);
  EXPECT_EQ(exchange_->GetPrec(model::Client(client), "ETH-BTC"), 5);
  // One request each for the order, the markets and the precision: FetchMarkets does not fill the
  // list that GetPrec keeps. AddOrder acts on the fake directly and sends none.
  EXPECT_EQ(sandbox.Requests().size(), 3u);
  EXPECT_THAT(sandbox.Problems(), IsEmpty());
  // The main endpoint must stay untouched, product list included: GetPrec fetches through the
  // client it is given.
  EXPECT_THAT(fake_.Calls(), IsEmpty());
}

}  // namespace
