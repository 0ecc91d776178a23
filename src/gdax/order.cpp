#include "gdax/order.h"

#include <cmath>

#include "gdax/fields.h"
#include "net/decode.h"
#include "net/json_writer.h"

namespace gdax {

namespace {

net::Status ReadOrder(simdjson::dom::element element, GdaxOrder& order) {
  if (element.is_null()) return net::Fail(net::decode::Missing("order", "id"));
  auto object = fields::Object(element, "order");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  using net::decode::QuotedFloat;
  using net::decode::Text;
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element value = field.value;
    if (key == "type") {
      fields::Store(status, Text(value, key), order.Type);
    } else if (key == "size") {
      fields::Store(status, QuotedFloat(value, key), order.Size);
    } else if (key == "side") {
      fields::Store(status, Text(value, key), order.Side);
    } else if (key == "product_id") {
      fields::Store(status, Text(value, key), order.ProductId);
    } else if (key == "client_oid") {
      fields::Store(status, Text(value, key), order.ClientOid);
    } else if (key == "stp") {
      fields::Store(status, Text(value, key), order.Stp);
    } else if (key == "price") {
      fields::Store(status, QuotedFloat(value, key), order.Price);
    } else if (key == "time_in_force") {
      fields::Store(status, Text(value, key), order.TimeInForce);
    } else if (key == "post_only") {
      fields::Store(status, fields::Bool(value, key), order.PostOnly);
    } else if (key == "cancel_after") {
      fields::Store(status, Text(value, key), order.CancelAfter);
    } else if (key == "funds") {
      fields::Store(status, QuotedFloat(value, key), order.Funds);
    } else if (key == "id") {
      fields::Store(status, Text(value, key), order.Id);
    } else if (key == "status") {
      fields::Store(status, Text(value, key), order.Status);
    } else if (key == "settled") {
      fields::Store(status, fields::Bool(value, key), order.Settled);
    } else if (key == "done_reason") {
      fields::Store(status, Text(value, key), order.DoneReason);
    } else if (key == "created_at") {
      fields::Store(status, fields::Time(value, key), order.CreatedAt);
    }
    if (!status) return status;
  }
  if (!net::decode::FirstMissing(*object, {"id"}).empty()) {
    return net::Fail(net::decode::Missing("order", "id"));
  }
  return {};
}

net::Status ReadOrders(simdjson::dom::element element, std::vector<GdaxOrder>& orders) {
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("orders", "a list", element));
  }
  orders.reserve(items.size());
  for (auto item : items) {
    GdaxOrder order;
    if (auto status = ReadOrder(item, order); !status) return status;
    orders.push_back(std::move(order));
  }
  return {};
}

// A number inside a string, written as the JSON writer writes numbers. NaN and the infinities go
// through Number() so that Take() reports them.
void WriteQuotedNumber(net::json::Writer& writer, std::string_view key, double number) {
  writer.Key(key);
  if (std::isfinite(number)) {
    writer.String(net::json::FormatNumber(number));
  } else {
    writer.Number(number);
  }
}

void WriteUnlessEmpty(net::json::Writer& writer, std::string_view key, const std::string& text) {
  if (!text.empty()) writer.Key(key).String(text);
}

}  // namespace

net::Result<GdaxOrder> DecodeOrder(std::string_view body) {
  return net::decode::Reply<GdaxOrder>(body, ReadOrder);
}

net::Result<std::vector<GdaxOrder>> DecodeOrders(std::string_view body) {
  return net::decode::Reply<std::vector<GdaxOrder>>(body, ReadOrders);
}

net::Result<std::string> EncodeOrder(const GdaxOrder& order) {
  net::json::Writer writer;
  writer.BeginObject();
  writer.Key("type").String(order.Type);
  WriteQuotedNumber(writer, "size", order.Size);
  writer.Key("side").String(order.Side);
  writer.Key("product_id").String(order.ProductId);
  WriteUnlessEmpty(writer, "client_oid", order.ClientOid);
  WriteUnlessEmpty(writer, "stp", order.Stp);
  if (order.Price != 0) WriteQuotedNumber(writer, "price", order.Price);
  WriteUnlessEmpty(writer, "time_in_force", order.TimeInForce);
  if (order.PostOnly) writer.Key("post_only").Bool(true);
  WriteUnlessEmpty(writer, "cancel_after", order.CancelAfter);
  if (order.Funds != 0) WriteQuotedNumber(writer, "funds", order.Funds);
  writer.Key("id").String(order.Id);
  WriteUnlessEmpty(writer, "status", order.Status);
  if (order.Settled) writer.Key("settled").Bool(true);
  WriteUnlessEmpty(writer, "done_reason", order.DoneReason);
  writer.Key("created_at").String(FormatGdaxTime(order.CreatedAt));
  writer.EndObject();
  return writer.Take();
}

}  // namespace gdax
