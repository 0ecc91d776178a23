// The envelope and the records of Bittrex's replies, read from its documented example replies and
// written back out in the program's member order.
#include "bittrex/records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bittrex/envelope.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

net::HttpResponse Reply(std::string body, long status = 200) {
  return net::HttpResponse{status, {}, std::move(body)};
}

constexpr char kHistory[] = R"({
  "success" : true,
  "message" : "",
  "result" : [{
      "OrderUuid" : "fd97d393-e9b9-4dd1-9dbf-f288fc72a185",
      "Exchange" : "BTC-LTC",
      "TimeStamp" : "2014-07-09T04:01:00.667",
      "OrderType" : "LIMIT_BUY",
      "Limit" : 0.00000001,
      "Quantity" : 100000.00000000,
      "QuantityRemaining" : 100000.00000000,
      "Commission" : 0.00000000,
      "Price" : 0.00000000,
      "PricePerUnit" : null,
      "IsConditional" : false,
      "Condition" : null,
      "ConditionTarget" : null,
      "ImmediateOrCancel" : false
    }
  ]
})";

constexpr char kOpen[] = R"({
  "success" : true,
  "message" : "",
  "result" : [{
      "Uuid" : null,
      "OrderUuid" : "09aa5bb6-8232-41aa-9b78-a5a1093e0211",
      "Exchange" : "BTC-LTC",
      "OrderType" : "LIMIT_SELL",
      "Quantity" : 5.00000000,
      "QuantityRemaining" : 5.00000000,
      "Limit" : 2.00000000,
      "CommissionPaid" : 0.00000000,
      "Price" : 0.00000000,
      "PricePerUnit" : null,
      "Opened" : "2014-07-09T03:55:48.77",
      "Closed" : null,
      "CancelInitiated" : false,
      "ImmediateOrCancel" : false,
      "IsConditional" : false,
      "Condition" : null,
      "ConditionTarget" : null
    }
  ]
})";

constexpr char kOrder[] = R"({
  "success" : true,
  "message" : "",
  "result" : {
    "AccountId" : null,
    "OrderUuid" : "0cb4c4e4-bdc7-4e13-8c13-430e587d2cc1",
    "Exchange" : "BTC-SHLD",
    "Type" : "LIMIT_BUY",
    "Quantity" : 1000.00000000,
    "QuantityRemaining" : 1000.00000000,
    "Limit" : 0.00000001,
    "Reserved" : 0.00001000,
    "ReserveRemaining" : 0.00001000,
    "CommissionReserved" : 0.00000002,
    "CommissionReserveRemaining" : 0.00000002,
    "CommissionPaid" : 0.00000000,
    "Price" : 0.00000000,
    "PricePerUnit" : null,
    "Opened" : "2014-07-13T07:45:46.27",
    "Closed" : null,
    "IsOpen" : true,
    "Sentinel" : "6c454604-22e2-4fb4-892e-179eede20972",
    "CancelInitiated" : false,
    "ImmediateOrCancel" : false,
    "IsConditional" : false,
    "Condition" : "NONE",
    "ConditionTarget" : null
  }
})";

TEST(BittrexRecords, HistoryOrderIsWrittenBackWithoutTheFraction) {
  auto orders = bittrex::DecodeReply<bittrex::bittrexOrders>(Reply(kHistory), bittrex::ReadOrders);
  ASSERT_TRUE(orders) << orders.error().message;
  ASSERT_EQ(orders->size(), 1u);
  EXPECT_EQ(orders->indexByUuid("fd97d393-e9b9-4dd1-9dbf-f288fc72a185"), 0);
  EXPECT_EQ(orders->indexByUuid("FD97D393-E9B9-4DD1-9DBF-F288FC72A185"), -1);
  auto json = bittrex::EncodeOrder(orders->front());
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, R"({"OrderUuid":"fd97d393-e9b9-4dd1-9dbf-f288fc72a185","Exchange":"BTC-LTC",)"
                   R"("TimeStamp":"2014-07-09T04:01:00","OrderType":"LIMIT_BUY","Limit":1e-8,)"
                   R"("Quantity":100000,"QuantityRemaining":100000,"Commission":0,"Price":0,)"
                   R"("PricePerUnit":0})");
}

TEST(BittrexRecords, OpenOrderWithoutTimeStampShowsTheZeroTime) {
  auto orders = bittrex::DecodeReply<bittrex::bittrexOrders>(Reply(kOpen), bittrex::ReadOrders);
  ASSERT_TRUE(orders) << orders.error().message;
  ASSERT_EQ(orders->size(), 1u);
  EXPECT_EQ(orders->front().Limit, 2.0);
  auto json = bittrex::EncodeOrder(orders->front());
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"OrderUuid":"09aa5bb6-8232-41aa-9b78-a5a1093e0211","Exchange":"BTC-LTC",)"
            R"("TimeStamp":"0001-01-01T00:00:00","OrderType":"LIMIT_SELL","Limit":2,)"
            R"("Quantity":5,"QuantityRemaining":5,"Commission":0,"Price":0,"PricePerUnit":0})");
}

TEST(BittrexRecords, OrderDetailKeepsItsTimesAsSentAndNullAsEmpty) {
  auto detail =
      bittrex::DecodeReply<bittrex::BittrexOrderDetail>(Reply(kOrder), bittrex::ReadOrderDetail);
  ASSERT_TRUE(detail) << detail.error().message;
  auto json = bittrex::EncodeOrderDetail(*detail);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"AccountId":"","OrderUuid":"0cb4c4e4-bdc7-4e13-8c13-430e587d2cc1",)"
            R"("Exchange":"BTC-SHLD","Type":"LIMIT_BUY","Quantity":1000,)"
            R"("QuantityRemaining":1000,"Limit":1e-8,"Reserved":0.00001,)"
            R"("ReserveRemaining":0.00001,"CommissionReserved":2e-8,)"
            R"("CommissionReserveRemaining":2e-8,"CommissionPaid":0,"Price":0,)"
            R"("PricePerUnit":0,"Opened":"2014-07-13T07:45:46.27","Closed":"","IsOpen":true,)"
            R"("Sentinel":"6c454604-22e2-4fb4-892e-179eede20972","CancelInitiated":false,)"
            R"("ImmediateOrCancel":false,"IsConditional":false,"Condition":"NONE",)"
            R"("ConditionTarget":""})");
}

TEST(BittrexEnvelope, RefusalStatusAndBrokenRepliesFailCleanly) {
  const struct {
    net::HttpResponse response;
    std::string want;  // the error text, or its beginning when it ends with the body
    bool exact;
    bool refused;
  } cases[] = {
      {Reply(R"({"success": false, "message": "INVALID_MARKET", "result": null})"),
       "INVALID_MARKET", true, true},
      {Reply(R"({"success": true, "message": "", "result": []})", 503), "503 Service Unavailable",
       true, false},
      {Reply("<html>Bad Gateway</html>", 502), "502 Bad Gateway", true, false},
      {Reply("<html>oops</html>"), "json: ", false, false},
      {Reply(R"([1, 2])"), "json: reply: want an object, got a list", false, false},
      {Reply(R"({"message": "", "result": []})"), R"(json: reply: "success" is missing)", false,
       false},
      {Reply(R"({"success": true, "result": [{"OrderUuid": "a", "Exchange": "BTC-LTC",)"
             R"( "OrderType": "LIMIT_BUY", "Limit": 1, "Quantity": 1,)"
             R"( "TimeStamp": "2014-07-09 04:01:00"}]})"),
       R"(parsing time "2014-07-09 04:01:00")", false, false},
      {Reply(R"({"success": true, "result": [{"OrderUuid": null, "Exchange": "BTC-LTC",)"
             R"( "OrderType": "LIMIT_BUY", "Limit": 1, "Quantity": 1}]})"),
       R"(json: order: "OrderUuid" is missing)", false, false},
      {Reply(R"({"success": true, "result": [{"OrderUuid": "a", "Exchange": "BTC-LTC",)"
             R"( "OrderType": "LIMIT_BUY", "Limit": "1", "Quantity": 1}]})"),
       R"(json: order: "Limit": want a number, got "1")", false, false},
  };
  for (const auto& c : cases) {
    auto orders = bittrex::DecodeReply<bittrex::bittrexOrders>(c.response, bittrex::ReadOrders);
    ASSERT_FALSE(orders) << c.response.body;
    if (c.exact) {
      EXPECT_EQ(orders.error().message, c.want);
    } else {
      EXPECT_THAT(orders.error().message, StartsWith(c.want));
      EXPECT_THAT(orders.error().message, HasSubstr(c.response.body));
    }
    EXPECT_EQ(orders.error().refused, c.refused) << c.want;
  }
}

TEST(BittrexEnvelope, MissingResultOfANewOrderIsAnError) {
  auto uuid = bittrex::DecodeReply<std::string>(Reply(R"({"success": true, "message": ""})"),
                                                bittrex::ReadUuid);
  ASSERT_FALSE(uuid);
  EXPECT_THAT(uuid.error().message, StartsWith(R"(json: new order: "uuid" is missing)"));
}

}  // namespace
