#include "gdax/fill.h"

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

net::Status ReadFill(simdjson::dom::element element, GdaxFill& fill) {
  auto object = fields::Object(element, "fill");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  using net::decode::QuotedFloat;
  using net::decode::Text;
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element value = field.value;
    if (key == "trade_id") {
      net::decode::Store(status, net::decode::Int(value, key), fill.TradeId);
    } else if (key == "product_id") {
      net::decode::Store(status, Text(value, key), fill.ProductId);
    } else if (key == "price") {
      net::decode::Store(status, QuotedFloat(value, key), fill.Price);
    } else if (key == "size") {
      net::decode::Store(status, QuotedFloat(value, key), fill.Size);
    } else if (key == "order_id") {
      net::decode::Store(status, Text(value, key), fill.OrderId);
    } else if (key == "created_at") {
      net::decode::Store(status, fields::Time(value, key), fill.CreatedAt);
    } else if (key == "fee") {
      net::decode::Store(status, QuotedFloat(value, key), fill.Fee);
    } else if (key == "settled") {
      net::decode::Store(status, fields::Bool(value, key), fill.Settled);
    } else if (key == "side") {
      net::decode::Store(status, Text(value, key), fill.Side);
    } else if (key == "liquidity") {
      net::decode::Store(status, Text(value, key), fill.Liquidity);
    }
    if (!status) return status;
  }
  return {};
}

net::Status ReadFills(simdjson::dom::element element, std::vector<GdaxFill>& fills) {
  return net::decode::ListOf(element, "fills", fills, ReadFill);
}

}  // namespace

net::Result<std::vector<GdaxFill>> DecodeFills(std::string_view body) {
  return net::decode::Reply<std::vector<GdaxFill>>(body, ReadFills);
}

}  // namespace gdax
