// Today's order records: when CEX.IO took each order and when it last changed, read from the
// documented members.
#include "cexio/current_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// "serverCreateTimestamp" and "lastUpdateTimestamp" are milliseconds in strings. The time an
// order last changed is read only by a look back, so a value of another kind leaves it unknown
// (0) without refusing the order.
TEST(DecodeCurrentOrders, ReadsWhenEachOrderWasTakenAndLastChanged) {
  const struct {
    const char* times;  // the members' JSON, after the others
    std::int64_t created;
    std::int64_t updated;
  } cases[] = {
      {R"(,"serverCreateTimestamp":"1512140340000","lastUpdateTimestamp":"1512140400361")",
       1512140340000, 1512140400361},
      {R"(,"serverCreateTimestamp":"1512140340000")", 1512140340000, 0},
      {R"(,"lastUpdateTimestamp":"1512140400361")", 0, 1512140400361},
      {R"(,"serverCreateTimestamp":"1512140340000","lastUpdateTimestamp":null)", 1512140340000, 0},
      {R"(,"serverCreateTimestamp":"1512140340000","lastUpdateTimestamp":1512140400361)",
       1512140340000, 0},
      {R"(,"serverCreateTimestamp":"1512140340000","lastUpdateTimestamp":"soon")", 1512140340000,
       0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const std::string body =
        std::string(R"({"ok":"ok","data":[{"orderId":"1318485","side":"BUY","status":"FILLED",)") +
        R"("currency1":"BTC","currency2":"EUR","price":"7000.0","requestedAmountCcy1":"0.5",)" +
        R"("executedAmountCcy1":"0.5")" + c.times + "}]}";
    const auto orders = cexio::DecodeCurrentOrders(body);
    ASSERT_TRUE(orders.has_value()) << body << ": " << orders.error().message;
    ASSERT_EQ(orders->size(), 1u) << body;
    EXPECT_EQ((*orders)[0].CreatedMs, c.created) << body;
    EXPECT_EQ((*orders)[0].UpdatedMs, c.updated) << body;
    EXPECT_EQ((*orders)[0].Status, "d") << body;
  }
}

}  // namespace
