// What the CEX.IO adapter alone does, against the fake CEX.IO: its pair names and precisions, the
// markets from the currency limits, a market name that is no pair refused before any request,
// CEX.IO's order record and its archive of executed orders. What every adapter does is in
// adapter_contract_test.cpp.
#include "model/cexio/adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/cexio/rig.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeCexIo;

// The fixture behind the adapter's tests below. The rig lives in the base class, so it is built
// before these members, and both refer into it: a test sets up the exchange through fake_, calls
// exchange_, then reads back from fake_ which requests went out.
class CexIoTest : public modeltest::RigTest<modeltest::CexIoRig> {
 protected:
  model::Client Private() { return rig_.Private(); }

  FakeCexIo& fake_ = rig_.Fake();
  model::CexIo* exchange_ = &rig_.Adapter();
};

// The precision belongs to the whole name and is case-sensitive: ETH-EUR gives 4 but ETH-BTC 8,
// and btc-usd gives 8 where BTC-USD gives 2. A third part is dropped, so BTC-USD-X counts as
// BTC-USD, while ETH- still decodes, with an empty second symbol.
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
    // Null marks a rejected name and has to be branched on first, since comparing a std::string
    // with a null pointer is undefined.
    if (c.symbol1 == nullptr) {
      ASSERT_FALSE(pair.has_value()) << c.market;
      EXPECT_EQ(pair.error().message, std::string("Invalid market pair: ") + c.market);
    } else {
      ASSERT_TRUE(pair.has_value()) << c.market;
      EXPECT_EQ(pair->symbol1, c.symbol1) << c.market;
      EXPECT_EQ(pair->symbol2, c.symbol2) << c.market;
    }
    // Checked for rejected names too: the precision look-up reports no error and gives 8 for a
    // name such as BTCUSD or an empty one.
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
  // GHS-BTC stays in the list with no base currency instead of being dropped, so code that reads
  // Base has to expect None.
  EXPECT_EQ(markets[2].Base, model::Currency::None);  // a symbol of no known currency
  EXPECT_TRUE(exchange_->IsMarket("ETH-BTC"));
  EXPECT_FALSE(exchange_->IsMarket("eth-btc"));
  EXPECT_FALSE(exchange_->IsMarket("ETHBTC"));
  // Every look-up asks the exchange; a failed one knows no market.
  fake_.Override("currency_limits", FakeCexIo::HtmlPage(502));
  EXPECT_THAT(exchange_->GetMarkets(), IsEmpty());
  EXPECT_FALSE(exchange_->IsMarket("BTC-USD"));
  // One request from the first GetMarkets, three from the IsMarket calls, and two after the
  // override: nothing is cached, and eth-btc and ETHBTC cost a request as well.
  EXPECT_EQ(fake_.Paths().size(), 6u);
  EXPECT_EQ(exchange_->GetInfo().Name, "CexIo");
  // The client is not used for the precision: any value does.
  EXPECT_EQ(exchange_->GetPrec(model::Client{42}, "BTC-EUR"), 2);
}

TEST_F(CexIoTest, TickerAndHighReadTheTickerAndANameWithoutAHyphenFailsBeforeAnyRequest) {
  fake_.SetTicker("BTC/EUR", "7000.10", "7250");
  EXPECT_EQ(exchange_->GetTicker("BTC-EUR").value(), 7000.10);
  EXPECT_EQ(exchange_->Get24hHigh("BTC-EUR").value(), 7250);
  // XRP-EUR is well formed, so it reaches the exchange, whose refusal comes back as the error.
  // BTCUSD below fails in decoding, which is why the count stays at three.
  EXPECT_EQ(exchange_->GetTicker("XRP-EUR").error().message, "Invalid Symbols Pair");
  EXPECT_THAT(fake_.Paths(), ElementsAre("ticker/BTC/EUR", "ticker/BTC/EUR", "ticker/XRP/EUR"));
  EXPECT_EQ(exchange_->GetTicker("BTCUSD").error().message, "Invalid market pair: BTCUSD");
  EXPECT_EQ(exchange_->Get24hHigh("BTCUSD").error().message, "Invalid market pair: BTCUSD");
  EXPECT_EQ(fake_.Paths().size(), 3u);
}

// Five operations share the decoding step, and its error must come back unchanged from each. The
// empty call list at the end shows that it runs before anything is sent.
TEST_F(CexIoTest, OperationsRefuseANameThatIsNoPairBeforeAnyRequest) {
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

TEST_F(CexIoTest, GetBookLeavesOutAShortEntry) {
  const model::Client client = Private();
  // The first bid has a price but no amount, the second one value too many. The short one comes
  // first, so the test also shows that reading goes on after it; the extra 5 is ignored.
  fake_.SetOrderBook("BTC/USD", R"({"timestamp": 1513173506, "bids": [[7000], [6990, 1, 5]],)"
                                R"( "asks": [[9000.00, 1]], "pair": "BTC:USD"})");
  // The depth of 10 is more than the bids on offer, so the single entry in the result is not due
  // to the limit.
  auto book = exchange_->GetBook(client, "BTC-USD", model::BookSide::Bids, 10);
  ASSERT_TRUE(book.has_value()) << book.error().message;
  ASSERT_EQ(book->size(), 1u);
  EXPECT_EQ((*book)[0].Price, 6990);
  EXPECT_EQ((*book)[0].Size, 1);
}

TEST_F(CexIoTest, OrderPlacesBuyOrSellAndReturnsTheExchangeRecord) {
  const model::Client client = Private();
  auto buy = exchange_->Order(client, {model::OrderSide::Buy, "BTC-EUR", 0.25, 7000, {}});
  ASSERT_TRUE(buy.has_value()) << buy.error().message;
  // The fake gives out the id, so it is read back from there to build the expected record.
  const std::string id = fake_.OpenOrders().at(0).id;
  // The record is not completed from the request: both symbols stay empty although the order was
  // for BTC-EUR.
  EXPECT_EQ(*buy, R"({"id":")" + id +
                      R"(","type":"buy","price":"7000","amount":"0.25","pending":"0.25",)"
                      R"("symbol1":"","symbol2":""})");
  auto sell = exchange_->Order(client, {model::OrderSide::Sell, "ETH-BTC", 1.5, 0.05012, {}});
  ASSERT_TRUE(sell.has_value()) << sell.error().message;
  EXPECT_EQ(fake_.Calls().back().path, "place_order/ETH/BTC");
  EXPECT_EQ(fake_.Calls().back().Value("type"), "sell");
  EXPECT_EQ(fake_.Calls().back().Value("price"), "0.05012");
  EXPECT_EQ(fake_.Calls().back().Value("amount"), "1.5");
  // An order with no side is no error: it yields the text null and sends nothing, which the
  // unchanged call count proves.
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
  // A type that is neither buy nor sell is kept among the closed orders with side None, so callers
  // must not take every closed order for a trade with a side.
  fake_.AddArchived("BTC/EUR", R"({"id": "1", "type": "convert", "price": "1", "amount": "2",)"
                               R"( "symbol1": "BTC", "symbol2": "EUR", "status": "d"})");
  // Filling moves the sell from the open orders to the archive, ahead of the convert entry added
  // earlier, hence its index 0 below.
  fake_.Fill(sell);
  const model::Client client = Private();
  auto open = exchange_->GetOpened(client, "BTC-EUR");
  ASSERT_TRUE(open.has_value()) << open.error().message;
  ASSERT_EQ(open->size(), 1u);
  EXPECT_EQ((*open)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*open)[0].Market, "BTC-EUR");
  EXPECT_EQ((*open)[0].Size, 0.25);
  EXPECT_EQ((*open)[0].Price, 6900);
  // The creation time is left at the clock's epoch for this open order, so it cannot be used to
  // tell its age.
  EXPECT_EQ((*open)[0].CreatedAt, std::chrono::system_clock::time_point{});
  auto closed = exchange_->GetClosed(client, "BTC-EUR");
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 2u);
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*closed)[0].Size, 0.1);
  EXPECT_EQ((*closed)[0].Price, 7350);
  EXPECT_EQ((*closed)[1].Side, model::OrderSide::None);
  // The pair is part of both paths, and one request serves each list. The ETH-EUR order is open as
  // well but does not show up in the result.
  EXPECT_THAT(fake_.Paths(), ElementsAre("open_orders/BTC/EUR", "archived_orders/BTC/EUR"));
}

}  // namespace
