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
      fields::Store(status, fields::Integer(value, key), fill.TradeId);
    } else if (key == "product_id") {
      fields::Store(status, Text(value, key), fill.ProductId);
    } else if (key == "price") {
      fields::Store(status, QuotedFloat(value, key), fill.Price);
    } else if (key == "size") {
      fields::Store(status, QuotedFloat(value, key), fill.Size);
    } else if (key == "order_id") {
      fields::Store(status, Text(value, key), fill.OrderId);
    } else if (key == "created_at") {
      fields::Store(status, fields::Time(value, key), fill.CreatedAt);
    } else if (key == "fee") {
      fields::Store(status, QuotedFloat(value, key), fill.Fee);
    } else if (key == "settled") {
      fields::Store(status, fields::Bool(value, key), fill.Settled);
    } else if (key == "side") {
      fields::Store(status, Text(value, key), fill.Side);
    } else if (key == "liquidity") {
      fields::Store(status, Text(value, key), fill.Liquidity);
    }
    if (!status) return status;
  }
  return {};
}

net::Status ReadFills(simdjson::dom::element element, std::vector<GdaxFill>& fills) {
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("fills", "a list", element));
  }
  fills.reserve(items.size());
  for (auto item : items) {
    GdaxFill fill;
    if (auto status = ReadFill(item, fill); !status) return status;
    fills.push_back(std::move(fill));
  }
  return {};
}

}  // namespace

net::Result<std::vector<GdaxFill>> DecodeFills(std::string_view body) {
  return net::decode::Reply<std::vector<GdaxFill>>(body, ReadFills);
}

}  // namespace gdax
