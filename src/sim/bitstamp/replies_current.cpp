/*
 * Writes the order and cancel replies of today's protocol, borrowing ids, times and number texts
 * from the older replies so that both protocols show these values alike.
 */
#include "sim/bitstamp/replies_current.h"

#include "sim/bitstamp/replies.h"

namespace sim {

std::string BitstampCurrentOrderJson(const Order& order, const BitstampMarket& market, bool listed,
                                     bool withCurrencyPair) {
  const int amountDecimals = market.terms.amountDecimals;
  std::string json = R"({"id": ")" + std::to_string(BitstampOrderId(order.id)) +
                     R"(", "datetime": ")" + BitstampTime(order.created) + R"(", "type": ")" +
                     (order.side == Side::buy ? "0" : "1") + R"(", "price": ")" +
                     FixedText(order.price, market.terms.priceDecimals) + R"(", "amount": ")" +
                     FixedText(order.Remaining(), amountDecimals) + "\"";
  // A listed order gives two sizes: the "amount" above is what is left, this one what it was
  // placed for.
  if (listed) {
    json += R"(, "amount_at_create": ")" + FixedText(order.amount, amountDecimals) + "\"";
  }
  json += R"(, "market": ")" + market.Pair() + "\"";
  if (withCurrencyPair) json += R"(, "currency_pair": ")" + market.Pair() + "\"";
  return json + "}";
}

// The id and type stay bare numbers, while the order reply above quotes them, so the two cannot
// share one writer.
std::string BitstampCurrentCancelJson(const Order& order, const BitstampMarket& market) {
  return R"({"id": )" + std::to_string(BitstampOrderId(order.id)) + R"(, "amount": ")" +
         FixedText(order.Remaining(), market.terms.amountDecimals) + R"(", "price": ")" +
         FixedText(order.price, market.terms.priceDecimals) + R"(", "type": )" +
         (order.side == Side::buy ? "0" : "1") + R"(, "market": ")" + market.Pair() + R"("})";
}

}  // namespace sim
