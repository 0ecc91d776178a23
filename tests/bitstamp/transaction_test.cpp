// The transaction accessors over histories shaped like Bitstamp's documented user_transactions
// replies: member names that depend on the market, numbers sent as strings or as numbers.
#include "bitstamp/transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;

bitstamp::Transaction One(const std::string& object) {
  auto transactions = bitstamp::DecodeTransactions("[" + object + "]");
  EXPECT_TRUE(transactions.has_value()) << transactions.error().message;
  return transactions.value().at(0);
}

system_clock::time_point At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(Transaction, AccessorsReadTheMarketMembers) {
  const struct {
    const char* name;
    const char* object;
    const char* orderId;
    const char* market;
    double price;
    double amount;
    const char* side;
  } cases[] = {
      {"buy fill, numbers as strings",
       R"({"fee": "4.37", "btc_eur": "7000.00", "datetime": "2017-12-01 15:00:00.322000",)"
       R"( "eur": "-1750.00", "order_id": 123456789, "usd": 0, "btc": "0.25000000", "type": "2",)"
       R"( "id": 209895701})",
       "123456789", "btceur", 7000, 0.25, "buy"},
      {"sell fill, numbers as numbers",
       R"({"btc_eur": 7350.0, "eur": 3675.0, "btc": -0.5, "order_id": "42", "type": "2"})", "42",
       "btceur", 7350, 0.5, "sell"},
      {"quote amount zero gives no side",
       R"({"btc_eur": "7000.00", "eur": 0, "btc": "0.1", "order_id": 1})", "1", "btceur", 7000, 0.1,
       ""},
      {"market further down the table",
       R"({"fee": "0.00000031", "xrp_btc": "0.00012345", "btc": "-0.01234500", "xrp": "100.00000000",)"
       R"( "eur": 0, "order_id": 1429545880227846, "type": "2"})",
       "1429545880227846", "xrpbtc", 0.00012345, 100, "buy"},
      {"deposit: no order and no market of the table",
       R"({"fee": "0.00000000", "btc_usd": "0.00", "id": 1134567891, "usd": 0, "btc": 0,)"
       R"( "datetime": "2018-09-07 18:47:52", "type": "0", "xrp": "20.00000000", "eur": 0})",
       "", "", 0, 0, ""},
      {"empty pair member is skipped",
       R"({"btc_eur": "", "eth_eur": "400.5", "eur": "-40.05", "eth": "0.1", "order_id": 5})", "5",
       "etheur", 400.5, 0.1, "buy"},
      {"null record", "null", "", "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    const auto t = One(c.object);
    EXPECT_EQ(t.OrderId(), c.orderId) << c.name;
    EXPECT_EQ(t.Market(), c.market) << c.name;
    EXPECT_EQ(t.Price(), c.price) << c.name;
    EXPECT_EQ(t.Amount(), c.amount) << c.name;
    EXPECT_EQ(t.Side(), c.side) << c.name;
  }
}

TEST(Transaction, IdIsTheWholeNumberOfItsIdMember) {
  const struct {
    const char* object;
    std::optional<std::uint64_t> id;
  } cases[] = {
      {R"({"id": 209895701})", 209895701u},
      {R"({"id": "1429545880227846"})", 1429545880227846u},
      {R"({"order_id": 5})", std::nullopt},
      {R"({"id": null})", std::nullopt},
      {R"({"id": "12a"})", std::nullopt},
      {R"({"id": -3})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(One(c.object).Id(), c.id) << c.object;
}

TEST(Transaction, SideSkipsMarketsWhoseQuoteIsZero) {
  // btc_eur comes first in the table, but eur is 0; eth_btc then decides by btc.
  const auto t = One(R"({"btc_eur": "1", "eur": 0, "eth_btc": "0.05", "btc": "-0.005"})");
  EXPECT_EQ(t.Market(), "btceur");
  EXPECT_EQ(t.Side(), "buy");
}

TEST(Transaction, DateTimeReadsUtcWithOptionalFraction) {
  const struct {
    const char* datetime;
    system_clock::time_point expected;
  } cases[] = {
      {R"("2017-12-01 15:00:00")", At(2017, 12, 1, 15, 0, 0)},
      {R"("2021-11-25 12:59:59.322000")", At(2021, 11, 25, 12, 59, 59) + milliseconds{322}},
      {R"("2018-01-07 10:45:34.132551")", At(2018, 1, 7, 10, 45, 34) + microseconds{132551}},
      {R"("2018-01-07 10:45:34.1234567891")", At(2018, 1, 7, 10, 45, 34) + nanoseconds{123456789}},
      {R"("2016-02-29 23:59:59")", At(2016, 2, 29, 23, 59, 59)},
      {R"(null)", {}},
      {R"("yesterday")", {}},
      {R"("")", {}},
      {R"("2017-02-30 10:00:00")", {}},
      {R"("2017-12-01 24:00:00")", {}},
      {R"("2017-12-01T15:00:00")", {}},
      {R"("2017-12-01 15:00:00.")", {}},
      {R"("2017-12-01 15:00:00Z")", {}},
      {R"("2017-12-01 15:00")", {}},
      {R"(1512140400)", {}},
      // Beyond the clock's 64-bit nanoseconds (the years 1678 to 2261): unreadable, not wrapped.
      {R"("9999-12-31 23:59:59")", {}},
      {R"("4800-12-01 15:15:00")", {}},
      {R"("1000-01-01 00:00:00")", {}},
      {R"("2261-12-31 23:59:59")", At(2261, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(One(std::string(R"({"datetime": )") + c.datetime + "}").DateTime(), c.expected)
        << c.datetime;
  }
  EXPECT_EQ(One("{}").DateTime(), system_clock::time_point{});
}

TEST(Transactions, IndexByOrderIdMatchesExactly) {
  auto history = bitstamp::DecodeTransactions(
      R"([{"id": 1, "type": "0", "btc": "1"}, {"order_id": 1234, "btc_eur": "7000"},)"
      R"( {"order_id": "1234", "btc_eur": "7001"}])");
  ASSERT_TRUE(history.has_value()) << history.error().message;
  EXPECT_EQ(history->IndexByOrderId("1234"), 1);
  EXPECT_EQ(history->IndexByOrderId("123"), -1);
  EXPECT_EQ(history->IndexByOrderId(""), 0);  // the deposit has no order identifier
}

TEST(DecodeTransactions, ListOnlyAndObjectsOnly) {
  EXPECT_TRUE(bitstamp::DecodeTransactions("[]").value().empty());
  // A list is the history even when an item carries a reason.
  EXPECT_EQ(bitstamp::DecodeTransactions(R"([{"reason": "x"}])").value().size(), 1u);
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {R"({"reason": "x"})", "json: transactions: want a list, got an object"},
      {R"([1])", "json: transaction: want an object, got a number"},
      {R"([{"a": 1}, "b"])", "json: transaction: want an object, got a string"},
  };
  for (const auto& c : cases) {
    auto history = bitstamp::DecodeTransactions(c.body);
    ASSERT_FALSE(history.has_value()) << c.body;
    EXPECT_EQ(history.error().message, std::string(c.message) + ": " + c.body);
  }
  auto broken = bitstamp::DecodeTransactions(R"([{"order_id": 1)");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message.rfind("json: ", 0), 0u);
}

TEST(EncodeTransaction, MembersInAscendingOrderValuesAsReceived) {
  const auto t = One(
      R"({"type": "2", "btc_eur": "7000.00", "eur": -1750.5, "order_id": 123456789,)"
      R"( "datetime": "2017-12-01 15:00:00", "usd": 0, "btc": "0.25", "x": {"b": null, "a": [true]}})");
  EXPECT_EQ(bitstamp::EncodeTransaction(t).value(),
            R"({"btc":"0.25","btc_eur":"7000.00","datetime":"2017-12-01 15:00:00","eur":-1750.5,)"
            R"("order_id":123456789,"type":"2","usd":0,"x":{"a":[true],"b":null}})");
}

}  // namespace
