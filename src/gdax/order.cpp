#include "gdax/order.h"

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
      net::decode::Store(status, Text(value, key), order.Type);
    } else if (key == "size") {
      net::decode::Store(status, QuotedFloat(value, key), order.Size);
    } else if (key == "side") {
      net::decode::Store(status, Text(value, key), order.Side);
    } else if (key == "product_id") {
      net::decode::Store(status, Text(value, key), order.ProductId);
    } else if (key == "client_oid") {
      net::decode::Store(status, Text(value, key), order.ClientOid);
    } else if (key == "stp") {
      net::decode::Store(status, Text(value, key), order.Stp);
    } else if (key == "price") {
      net::decode::Store(status, QuotedFloat(value, key), order.Price);
    } else if (key == "time_in_force") {
      net::decode::Store(status, Text(value, key), order.TimeInForce);
    } else if (key == "post_only") {
      net::decode::Store(status, fields::Bool(value, key), order.PostOnly);
    } else if (key == "cancel_after") {
      net::decode::Store(status, Text(value, key), order.CancelAfter);
    } else if (key == "funds") {
      net::decode::Store(status, QuotedFloat(value, key), order.Funds);
    } else if (key == "id") {
      net::decode::Store(status, Text(value, key), order.Id);
    } else if (key == "status") {
      net::decode::Store(status, Text(value, key), order.Status);
    } else if (key == "settled") {
      net::decode::Store(status, fields::Bool(value, key), order.Settled);
    } else if (key == "done_reason") {
      net::decode::Store(status, Text(value, key), order.DoneReason);
    } else if (key == "created_at") {
      net::decode::Store(status, fields::Time(value, key), order.CreatedAt);
    } else if (key == "filled_size") {
      net::decode::Store(status, QuotedFloat(value, key), order.FilledSize);
    } else if (key == "executed_value") {
      net::decode::Store(status, QuotedFloat(value, key), order.ExecutedValue);
    }
    if (!status) return status;
  }
  if (!net::decode::FirstMissing(*object, {"id"}).empty()) {
    return net::Fail(net::decode::Missing("order", "id"));
  }
  return {};
}

net::Status ReadOrders(simdjson::dom::element element, std::vector<GdaxOrder>& orders) {
  return net::decode::ListOf(element, "orders", orders, ReadOrder);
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

namespace {

// Opens the object and writes the members the program chooses, in EncodeOrder's order, up to
// "funds".
void WriteChosen(net::json::Writer& writer, const GdaxOrder& order) {
  writer.BeginObject();
  writer.Key("type").String(order.Type);
  writer.Key("size").QuotedNumber(order.Size);
  writer.Key("side").String(order.Side);
  writer.Key("product_id").String(order.ProductId);
  WriteUnlessEmpty(writer, "client_oid", order.ClientOid);
  WriteUnlessEmpty(writer, "stp", order.Stp);
  if (order.Price != 0) writer.Key("price").QuotedNumber(order.Price);
  WriteUnlessEmpty(writer, "time_in_force", order.TimeInForce);
  if (order.PostOnly) writer.Key("post_only").Bool(true);
  WriteUnlessEmpty(writer, "cancel_after", order.CancelAfter);
  if (order.Funds != 0) writer.Key("funds").QuotedNumber(order.Funds);
}

}  // namespace

net::Result<std::string> EncodeOrder(const GdaxOrder& order) {
  net::json::Writer writer;
  WriteChosen(writer, order);
  writer.Key("id").String(order.Id);
  WriteUnlessEmpty(writer, "status", order.Status);
  if (order.Settled) writer.Key("settled").Bool(true);
  WriteUnlessEmpty(writer, "done_reason", order.DoneReason);
  writer.Key("created_at").String(FormatGdaxTime(order.CreatedAt));
  writer.EndObject();
  return writer.Take();
}

net::Result<std::string> EncodePlacing(const GdaxOrder& order) {
  net::json::Writer writer;
  WriteChosen(writer, order);
  writer.EndObject();
  return writer.Take();
}

}  // namespace gdax
