// Decoding and encoding of orders, tickers and order books, from replies shaped like Bitstamp's
// documented examples.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bitstamp/book.h"
#include "bitstamp/order.h"
#include "bitstamp/product.h"
#include "bitstamp/ticker.h"

namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

// The reply to a limit order and an open-order list, as Bitstamp documents them.
constexpr const char* kOrderReply =
    R"({"price": "7000.00", "client_order_id": "", "currency_pair": "BTC/EUR",)"
    R"( "datetime": "2017-12-01 15:00:00", "amount": "0.25000000", "type": "0", "id": "2814205012"})";
constexpr const char* kOpenOrders = R"([
  {"price": "0.00008012", "currency_pair": "XRP/BTC", "client_order_id": "",
   "datetime": "2019-01-31 21:23:36", "amount": "15.00000000", "type": "0", "id": "2814205012"},
  {"price": "7350.00", "currency_pair": "BTC/EUR", "client_order_id": "",
   "datetime": "2019-01-31 21:24:00", "amount": "0.25000000", "type": "1", "id": "2814205013"},
  {"price": "1", "currency_pair": "BTC/EUR", "datetime": "", "amount": "1", "type": "2", "id": "7"}
])";

TEST(GetMarkets, IsTheFixedTableInOrder) {
  const auto& markets = bitstamp::GetMarkets();
  ASSERT_EQ(markets.size(), 7u);
  const char* names[] = {"btceur", "etheur", "ethbtc", "ltceur", "ltcbtc", "xrpeur", "xrpbtc"};
  const int precs[] = {2, 2, 8, 2, 8, 5, 8};
  for (std::size_t i = 0; i < markets.size(); ++i) {
    EXPECT_EQ(markets[i].Name, names[i]);
    EXPECT_EQ(markets[i].Prec, precs[i]);
    EXPECT_EQ(markets[i].Base + markets[i].Quote, markets[i].Name);
  }
}

TEST(DecodeOrder, ReadsTheLimitOrderReplyAndEncodesItBack) {
  auto order = bitstamp::DecodeOrder(kOrderReply);
  ASSERT_TRUE(order.has_value()) << order.error().message;
  EXPECT_EQ(order->Id, "2814205012");
  EXPECT_EQ(order->DateTime, "2017-12-01 15:00:00");
  EXPECT_EQ(order->Side(), "buy");
  EXPECT_EQ(order->Price, 7000);
  EXPECT_EQ(order->Amount, 0.25);
  EXPECT_EQ(bitstamp::EncodeOrder(*order).value(),
            R"({"id":"2814205012","datetime":"2017-12-01 15:00:00","type":"0","price":"7000",)"
            R"("amount":"0.25","currency_pair":"BTC/EUR"})");
  order->CurrencyPair.clear();
  order->Type = 1;
  EXPECT_EQ(bitstamp::EncodeOrder(*order).value(),
            R"({"id":"2814205012","datetime":"2017-12-01 15:00:00","type":"1","price":"7000",)"
            R"("amount":"0.25"})");
}

TEST(DecodeOrders, ReadsTheOpenOrderListAndFindsById) {
  auto orders = bitstamp::DecodeOrders(kOpenOrders);
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  ASSERT_EQ(orders->size(), 3u);
  EXPECT_EQ((*orders)[0].Price, 0.00008012);
  EXPECT_EQ((*orders)[0].CurrencyPair, "XRP/BTC");
  EXPECT_EQ((*orders)[0].Side(), "buy");
  EXPECT_EQ((*orders)[1].Side(), "sell");
  EXPECT_EQ((*orders)[2].Side(), "");
  EXPECT_EQ(orders->IndexById("2814205013"), 1);
  EXPECT_EQ(orders->IndexById("281420501"), -1);
  ASSERT_NE(orders->OrderById("7"), nullptr);
  EXPECT_EQ(orders->OrderById("7")->Amount, 1);
  EXPECT_EQ(orders->OrderById("8"), nullptr);
  EXPECT_TRUE(bitstamp::DecodeOrders("[]").value().empty());
}

TEST(DecodeOrders, WrongShapesFailWithTheMemberAndTheBody) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {R"([{"id": 2814205012, "type": "0"}])", R"(json: "id": want a string, got a number)"},
      {R"([{"id": "1", "type": 0}])",
       R"(json: "type": want an integer inside a string, got a number)"},
      {R"([{"id": "1", "type": "0.5"}])",
       R"(json: "type": want an integer inside a string, got "0.5")"},
      {R"([{"id": "1", "price": 7000}])",
       R"(json: "price": want a number inside a string, got a number)"},
      {R"([{"id": "1", "amount": "abc"}])",
       R"(json: "amount": want a number inside a string, got "abc")"},
      {R"([{"id": "1", "amount": ""}])",
       R"(json: "amount": want a number inside a string, got "")"},
      {R"([{"id": "1", "amount": "1e400"}])",
       R"(json: "amount": want a number inside a string, got "1e400")"},
      {R"([{"id": "1", "currency_pair": ["BTC", "EUR"]}])",
       R"(json: "currency_pair": want a string, got a list)"},
      {R"([1])", "json: order: want an object, got a number"},
      {R"({"id": "1"})", "json: orders: want a list, got an object"},
  };
  for (const auto& c : cases) {
    auto orders = bitstamp::DecodeOrders(c.body);
    ASSERT_FALSE(orders.has_value()) << c.body;
    EXPECT_EQ(orders.error().message, std::string(c.message) + ": " + c.body);
  }
}

TEST(DecodeOrder, NullsAndUnknownMembersKeepZeroValues) {
  auto order = bitstamp::DecodeOrder(R"({"id": null, "price": null, "extra": {"x": [1]}})");
  ASSERT_TRUE(order.has_value()) << order.error().message;
  EXPECT_EQ(order->Id, "");
  EXPECT_EQ(order->Price, 0);
}

TEST(Decode, BodiesThatAreNoJsonFailWithTheDecoderMessageAndTheWholeBody) {
  const std::string bodies[] = {
      "<html><body><h1>500 Internal Server Error</h1></body></html>",
      "",
      R"({"id": "1", "price": "7)",
  };
  for (const auto& body : bodies) {
    auto order = bitstamp::DecodeOrder(body);
    ASSERT_FALSE(order.has_value()) << body;
    EXPECT_THAT(order.error().message, StartsWith("json: "));
    EXPECT_THAT(order.error().message, EndsWith(": " + body));
    EXPECT_FALSE(bitstamp::DecodeOrderBook(body).has_value());
    EXPECT_FALSE(bitstamp::DecodeTicker(body).has_value());
  }
}

TEST(DecodeTicker, ReadsEveryMember) {
  auto ticker = bitstamp::DecodeTicker(
      R"({"high": "8069.34", "last": "7675.00", "timestamp": "1523543610", "bid": "7675.00",)"
      R"( "vwap": "7369.00", "volume": "15671.15645338", "low": "6758.45", "ask": "7675.01",)"
      R"( "open": "6940.94"})");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7675);
  EXPECT_EQ(ticker->High, 8069.34);
  EXPECT_EQ(ticker->Low, 6758.45);
  EXPECT_EQ(ticker->Vwap, 7369);
  EXPECT_EQ(ticker->Volume, 15671.15645338);
  EXPECT_EQ(ticker->Bid, 7675);
  EXPECT_EQ(ticker->Ask, 7675.01);
  EXPECT_EQ(ticker->Open, 6940.94);
  EXPECT_EQ(ticker->Timestamp, "1523543610");
  EXPECT_FALSE(bitstamp::DecodeTicker(R"({"last": 7675.0})").has_value());
  EXPECT_FALSE(bitstamp::DecodeTicker(R"(["7675.00"])").has_value());
}

TEST(DecodeOrderBook, ReadsPairsAndLeavesShortEntriesOut) {
  auto book = bitstamp::DecodeOrderBook(
      R"({"timestamp": "1523543859", "microtimestamp": "1523543859000000",)"
      R"( "bids": [["7679.39", "1.00000000"], ["7678.69"], [], null, ["x", "3.29966991"]],)"
      R"( "asks": [["7684.90", "0.94800000", "1041370436"], [null, "2"]]})");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  ASSERT_EQ(book->Bids.size(), 2u);
  EXPECT_EQ(book->Bids[0].Price(), 7679.39);
  EXPECT_EQ(book->Bids[0].Size(), 1);
  EXPECT_EQ(book->Bids[1].Price(), 0);  // "x" does not read as a number
  EXPECT_EQ(book->Bids[1].Size(), 3.29966991);
  ASSERT_EQ(book->Asks.size(), 2u);
  EXPECT_EQ(book->Asks[0].Price(), 7684.9);
  EXPECT_EQ(book->Asks[0].Size(), 0.948);
  EXPECT_EQ(book->Asks[1].Price(), 0);
}

TEST(DecodeOrderBook, WrongShapesFail) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {R"({"bids": [[7679.39, "1"]]})", R"(json: "bids" entry item: want a string, got a number)"},
      {R"({"asks": ["7679.39"]})", R"(json: "asks" entry: want a list, got "7679.39")"},
      {R"({"asks": {"7679.39": "1"}})", R"(json: "asks": want a list, got an object)"},
      {R"([])", "json: order book: want an object, got a list"},
  };
  for (const auto& c : cases) {
    auto book = bitstamp::DecodeOrderBook(c.body);
    ASSERT_FALSE(book.has_value()) << c.body;
    EXPECT_EQ(book.error().message, std::string(c.message) + ": " + c.body);
  }
}

TEST(DecodeOrderBook, ReadsALargeBook) {
  // Real books hold some 10^5 entries per side.
  std::string body = R"({"timestamp": "1", "bids": [)";
  constexpr int kEntries = 100'000;
  for (int i = 0; i < kEntries; ++i) {
    if (i > 0) body += ',';
    body += "[\"" + std::to_string(7000 + i) + ".50\", \"0.01000000\"]";
  }
  body += R"(], "asks": []})";
  auto book = bitstamp::DecodeOrderBook(body);
  ASSERT_TRUE(book.has_value());
  ASSERT_EQ(book->Bids.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(book->Bids.back().Price(), 7000 + kEntries - 1 + 0.5);
  EXPECT_TRUE(book->Asks.empty());
}

}  // namespace
