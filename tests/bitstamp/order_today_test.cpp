// Today's members of an order record: read when present, written back only when they were.
#include <gtest/gtest.h>

#include "bitstamp/order.h"

namespace {

TEST(TodaysOrder, ReadsAndWritesMarketAndAmountAtCreateOnlyWhenPresent) {
  const struct {
    const char* body;
    const char* json;
  } cases[] = {
      {R"({"id": "1453282316578816", "datetime": "2017-12-01 14:59:00", "type": "0",)"
       R"( "price": "6900.00", "amount": "0.20000000", "amount_at_create": "0.25000000",)"
       R"( "market": "BTC/EUR", "currency_pair": "BTC/EUR"})",
       R"({"id":"1453282316578816","datetime":"2017-12-01 14:59:00","type":"0","price":"6900",)"
       R"("amount":"0.2","currency_pair":"BTC/EUR","market":"BTC/EUR","amount_at_create":"0.25"})"},
      {R"({"id": "2814205012", "datetime": "2019-01-31 21:23:36", "type": "1",)"
       R"( "price": "7350", "amount": "0.01", "market": "BTC/EUR"})",
       R"({"id":"2814205012","datetime":"2019-01-31 21:23:36","type":"1","price":"7350",)"
       R"("amount":"0.01","market":"BTC/EUR"})"},
      // The 2018 shape is written back as it always was.
      {R"({"price": "7000.00", "currency_pair": "BTC/EUR", "client_order_id": "",)"
       R"( "datetime": "2017-12-01 15:00:00", "amount": "0.25000000", "type": "0", "id": "7"})",
       R"({"id":"7","datetime":"2017-12-01 15:00:00","type":"0","price":"7000","amount":"0.25",)"
       R"("currency_pair":"BTC/EUR"})"},
  };
  for (const auto& c : cases) {
    const auto order = bitstamp::DecodeOrder(c.body);
    ASSERT_TRUE(order.has_value()) << order.error().message;
    EXPECT_EQ(bitstamp::EncodeOrder(*order).value(), c.json);
  }
  const auto open = bitstamp::DecodeOrder(cases[0].body).value();
  EXPECT_EQ(open.AmountAtCreate, 0.25);
  EXPECT_EQ(open.Market, "BTC/EUR");
  EXPECT_FALSE(bitstamp::DecodeOrder(cases[2].body).value().AmountAtCreate.has_value());
  // A placed amount that is no decimal is refused like any other member.
  EXPECT_FALSE(bitstamp::DecodeOrder(R"({"id": "1", "type": "0", "price": "1", "amount": "1",)"
                                     R"( "amount_at_create": "many"})")
                   .has_value());
}

}  // namespace
