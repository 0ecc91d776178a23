// What every exchange adapter promises, checked against each one and its fake exchange: the
// credential prompts, public data read without them, clients of another adapter refused before any
// request, book aggregation, open and closed orders in the shared model, and the ladder rules of
// Buy. What one exchange alone does is in its own <exchange>_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "model/bitstamp/current_rig.h"
#include "model/bitstamp/rig.h"
#include "model/bittrex/rig.h"
#include "model/cexio/current_rig.h"
#include "model/cexio/rig.h"
#include "model/gdax/rig.h"

namespace modeltest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

template <class Rig>
class AdapterContract : public RigTest<Rig> {
 protected:
  Rig& rig() { return this->rig_; }
};

using Rigs = ::testing::Types<BitstampRig, BitstampCurrentRig, CexIoRig, CexIoCurrentRig,
                              BittrexRig, GdaxRig>;

class RigNames {
 public:
  template <class Rig>
  static std::string GetName(int) {
    if (std::is_same_v<Rig, BitstampRig>) return "Bitstamp";
    if (std::is_same_v<Rig, BitstampCurrentRig>) return "BitstampCurrent";
    if (std::is_same_v<Rig, CexIoRig>) return "CexIo";
    if (std::is_same_v<Rig, CexIoCurrentRig>) return "CexIoCurrent";
    if (std::is_same_v<Rig, BittrexRig>) return "Bittrex";
    return "Gdax";
  }
};

TYPED_TEST_SUITE(AdapterContract, Rigs, RigNames);

TYPED_TEST(AdapterContract, PrivateClientAsksForTheCredentialsInOrder) {
  auto& rig = this->rig();
  const model::Client client = rig.Private();
  EXPECT_THAT(rig.Asked(), ElementsAreArray(rig.Prompts()));
  // The fake checked the signature with the typed credentials.
  ASSERT_TRUE(rig.Exchange().GetOpened(client, rig.Market()).has_value());
  EXPECT_GT(rig.Requests(), 0u);
}

TYPED_TEST(AdapterContract, PromptErrorEndsGetClientBeforeAnyRequest) {
  auto& rig = this->rig();
  rig.Answer({rig.Typed().front()});
  auto client = rig.Exchange().GetClient(true);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().message, "no answer");
  const auto prompts = rig.Prompts();
  EXPECT_THAT(rig.Asked(), ElementsAre(prompts[0], prompts[1]));
  EXPECT_EQ(rig.Requests(), 0u);
}

TYPED_TEST(AdapterContract, TickerAndHighAreReadWithoutCredentials) {
  auto& rig = this->rig();
  rig.SetTicker(rig.Market(), 7000.10, 7250);
  EXPECT_EQ(rig.Exchange().GetTicker(rig.Market()).value(), 7000.10);
  EXPECT_EQ(rig.Exchange().Get24hHigh(rig.Market()).value(), 7250);
  const std::string refused = rig.RefuseUnknownMarket();
  auto ticker = rig.Exchange().GetTicker(rig.UnknownMarket());
  ASSERT_FALSE(ticker.has_value());
  EXPECT_EQ(ticker.error().message, refused);
  auto high = rig.Exchange().Get24hHigh(rig.UnknownMarket());
  ASSERT_FALSE(high.has_value());
  EXPECT_EQ(high.error().message, refused);
  EXPECT_THAT(rig.Asked(), IsEmpty());
}

TYPED_TEST(AdapterContract, OperationsRefuseAClientOfAnotherKindBeforeAnyRequest) {
  auto& rig = this->rig();
  const std::string market = rig.Market();
  const model::Client others[] = {model::Client{}, model::Client{42},
                                  model::Client{std::string("not a client")}, rig.EmptyClient()};
  for (const auto& other : others) {
    model::Book book{{7000, 0, false}};
    model::Exchange& exchange = rig.Exchange();
    EXPECT_EQ(exchange.GetBook(other, market, model::BookSide::Bids, 1).error().message,
              "invalid argument: client");
    EXPECT_EQ(exchange.Order(other, {model::OrderSide::Buy, market, 1, 7000, {}}).error().message,
              "invalid argument: client");
    EXPECT_EQ(exchange.GetOpened(other, market).error().message, "invalid argument: client");
    EXPECT_EQ(exchange.GetClosed(other, market).error().message, "invalid argument: client");
    EXPECT_EQ(exchange.Buy(other, market, book, 1).error().message, "invalid argument: client");
  }
  EXPECT_EQ(rig.Requests(), 0u);
}

TYPED_TEST(AdapterContract, GetBookAggregatesOneSideInOrderOfFirstAppearance) {
  auto& rig = this->rig();
  const struct {
    const char* name;
    std::vector<Level> bids;
    double agg;
    std::vector<Level> levels;
  } cases[] = {
      {"one step", {{6999.60, 1.5}, {7000.40, 0.5}}, 1, {{7000, 2}}},
      {"two steps", {{6999.10, 1.5}, {7000.40, 0.5}}, 1, {{6999, 1.5}, {7000, 0.5}}},
      {"first appearance", {{7000.40, 1}, {6999.10, 2}, {6999.60, 4}}, 1, {{7000, 5}, {6999, 2}}},
      {"steps of ten", {{6504.99, 1}, {6495.00, 2}, {6505, 4}}, 10, {{6500, 3}, {6510, 4}}},
      {"small steps",
       {{0.0124, 1}, {0.0126, 2}, {0.0121, 4}},
       0.001,
       {{12 * 0.001, 5}, {13 * 0.001, 2}}},
      // Sizes summed as doubles: 0.1 + 0.2, without single-precision noise.
      {"half steps",
       {{100.2, 1.0}, {100.4, 2.0}, {99.8, 0.5}, {101.1, 0.1}, {100.9, 0.2}},
       0.5,
       {{100.0, 1.5}, {100.5, 2.0}, {101.0, 0.1 + 0.2}}},
      {"empty", {}, 1, {}},
  };
  const model::Client client = rig.Private();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.SetBook(rig.Market(), c.bids, {{9000, 1}});
    auto book = rig.Exchange().GetBook(client, rig.Market(), model::BookSide::Bids, c.agg);
    ASSERT_TRUE(book.has_value()) << book.error().message;
    ASSERT_EQ(book->size(), c.levels.size());
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ((*book)[i].Price, c.levels[i].price) << i;
      EXPECT_EQ((*book)[i].Size, c.levels[i].size) << i;
      EXPECT_FALSE((*book)[i].Skip);
    }
  }
  auto asks = rig.Exchange().GetBook(client, rig.Market(), model::BookSide::Asks, 1);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 1u);
  EXPECT_EQ((*asks)[0].Price, 9000);
  EXPECT_EQ((*asks)[0].Size, 1);
}

TYPED_TEST(AdapterContract, GetOpenedListsTheMarketsOpenOrders) {
  auto& rig = this->rig();
  rig.AddOpen(rig.Market(), model::OrderSide::Buy, {6900, 0.25});
  rig.AddOpen(rig.OtherMarket(), model::OrderSide::Buy, {400, 1});
  rig.AddOpen(rig.Market(), model::OrderSide::Sell, {7350, 0.1});
  const model::Client client = rig.Private();
  auto orders = rig.Exchange().GetOpened(client, rig.Market());
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  ASSERT_EQ(orders->size(), 2u);
  // Some exchanges list the newest first.
  std::sort(orders->begin(), orders->end(),
            [](const auto& a, const auto& b) { return a.Price < b.Price; });
  EXPECT_EQ((*orders)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*orders)[0].Market, rig.Market());
  EXPECT_EQ((*orders)[0].Size, 0.25);
  EXPECT_EQ((*orders)[0].Price, 6900);
  EXPECT_EQ((*orders)[0].CreatedAt, rig.OpenedAt());
  EXPECT_EQ((*orders)[1].Side, model::OrderSide::Sell);
  EXPECT_EQ((*orders)[1].Market, rig.Market());
  EXPECT_EQ((*orders)[1].Size, 0.1);
  EXPECT_EQ((*orders)[1].Price, 7350);
}

TYPED_TEST(AdapterContract, GetClosedListsTheMarketsFilledOrdersNewestFirst) {
  auto& rig = this->rig();
  const std::string buy = rig.AddOpen(rig.Market(), model::OrderSide::Buy, {7000, 0.3});
  const std::string other = rig.AddOpen(rig.OtherMarket(), model::OrderSide::Buy, {400, 1});
  const std::string sell = rig.AddOpen(rig.Market(), model::OrderSide::Sell, {7350, 0.5});
  rig.AddOpen(rig.Market(), model::OrderSide::Buy, {6000, 0.5});  // still open
  rig.Fill(buy);
  rig.Fill(other);
  rig.Fill(sell);
  const model::Client client = rig.Private();
  auto closed = rig.Exchange().GetClosed(client, rig.Market());
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  ASSERT_EQ(closed->size(), 2u);
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Sell);
  EXPECT_EQ((*closed)[0].Market, rig.Market());
  EXPECT_EQ((*closed)[0].Size, 0.5);
  EXPECT_EQ((*closed)[0].Price, 7350);
  EXPECT_EQ((*closed)[1].Side, model::OrderSide::Buy);
  EXPECT_EQ((*closed)[1].Market, rig.Market());
  EXPECT_EQ((*closed)[1].Size, 0.3);
  EXPECT_EQ((*closed)[1].Price, 7000);
}

TYPED_TEST(AdapterContract, BuyKeepsCancelsAndPlacesByTheLadderRules) {
  auto& rig = this->rig();
  const std::string market = rig.Market();
  const std::string atLadder = rig.AddOpen(market, model::OrderSide::Buy, {6900, 0.01});
  const std::string small = rig.AddOpen(market, model::OrderSide::Buy, {6500, 0.01});
  const std::string large = rig.AddOpen(market, model::OrderSide::Buy, {6400, 0.5});
  const std::string openSell = rig.AddOpen(market, model::OrderSide::Sell, {6800, 0.01});
  const std::string otherMarket =
      rig.AddOpen(rig.OtherMarket(), model::OrderSide::Buy, {6700, 0.01});
  const model::Client client = rig.Private();
  model::Book ladder{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  ASSERT_TRUE(rig.Exchange().Buy(client, market, ladder, 0.01).has_value());
  EXPECT_TRUE(ladder[0].Skip);
  EXPECT_FALSE(ladder[1].Skip);  // a sell order at a ladder price does not count
  EXPECT_FALSE(ladder[2].Skip);  // nor does an order of another market
  // The cancellation comes before any placement.
  EXPECT_THAT(rig.Actions(),
              ElementsAre("open orders", "cancel " + small, "buy 6800 0.01", "buy 6700 0.01"));
  const auto open = rig.OpenOrders();
  ASSERT_EQ(open.size(), 6u);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < 4; ++i) kept.push_back(open[i].id);
  EXPECT_THAT(kept, ElementsAre(atLadder, large, openSell, otherMarket));
  EXPECT_EQ(open[4].price, 6800);
  EXPECT_EQ(open[5].price, 6700);
  EXPECT_EQ(open[5].size, 0.01);
  EXPECT_EQ(open[5].side, model::OrderSide::Buy);
}

TYPED_TEST(AdapterContract, BuyStopsAtAFailedCancellationBeforeAnyPlacement) {
  auto& rig = this->rig();
  const std::string small = rig.AddOpen(rig.Market(), model::OrderSide::Buy, {6500, 0.01});
  const model::Client client = rig.Private();
  const std::string refused = rig.RefuseNextCancel(small);
  model::Book ladder{{6900, 3, false}, {6800, 2, false}};
  auto done = rig.Exchange().Buy(client, rig.Market(), ladder, 0.01);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message, refused);
  EXPECT_THAT(rig.Actions(), ElementsAre("open orders", "cancel " + small));
}

TYPED_TEST(AdapterContract, BuyStopsAtAFailedPlacementAndKeepsTheOrdersOpenBefore) {
  auto& rig = this->rig();
  const model::Client client = rig.Private();
  model::Book first{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  ASSERT_TRUE(rig.Exchange().Buy(client, rig.Market(), first, 0.01).has_value());
  ASSERT_EQ(rig.OpenOrders().size(), 3u);
  // A smaller size, so that the orders of the first ladder, larger, are kept.
  const std::string refused = rig.RefuseNextPlacement();
  model::Book more{{6600, 3, false}, {6550, 2, false}};
  auto done = rig.Exchange().Buy(client, rig.Market(), more, 0.005);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message, refused);
  EXPECT_EQ(rig.Actions().back(), "buy 6600 0.005");  // and not the next step
  EXPECT_EQ(rig.OpenOrders().size(), 3u);
}

TYPED_TEST(AdapterContract, BuyStopsWhenTheOpenOrdersCannotBeRead) {
  auto& rig = this->rig();
  const model::Client client = rig.Private();
  const std::string refused = rig.RefuseNextOpenOrders();
  model::Book ladder{{6900, 3, false}};
  auto done = rig.Exchange().Buy(client, rig.Market(), ladder, 0.01);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message, refused);
  EXPECT_THAT(rig.Actions(), ElementsAre("open orders"));
}

// The exchanges whose placement reply is the order record: a reply that lacks some of its members
// is taken, one that is no JSON ends the call, and the orders placed before it stay.
template <class Rig>
class RecordReplyContract : public AdapterContract<Rig> {};

using RecordReplyRigs =
    ::testing::Types<BitstampRig, BitstampCurrentRig, CexIoRig, CexIoCurrentRig>;
TYPED_TEST_SUITE(RecordReplyContract, RecordReplyRigs, RigNames);

TYPED_TEST(RecordReplyContract, BuyStopsAtAPlacementWhoseReplyIsNoJson) {
  auto& rig = this->rig();
  const model::Client client = rig.Private();
  rig.ScriptPlacements({TypeParam::LeanPlacementReply(), testsupport::ScriptedFake::HtmlPage()});
  model::Book ladder{{6900, 3, false}, {6800, 2, false}, {6700, 1, false}};
  auto failed = rig.Exchange().Buy(client, rig.Market(), ladder, 0.01);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message.rfind("json: ", 0), 0u) << failed.error().message;
  EXPECT_THAT(rig.Actions(), ElementsAre("open orders", "buy 6900 0.01", "buy 6800 0.01"));
}

}  // namespace
}  // namespace modeltest
