#include "bitstamp/order.h"

#include "net/decode.h"
#include "net/json_writer.h"

namespace bitstamp {

std::string Order::Side() const {
  if (Type == 0) return "buy";
  if (Type == 1) return "sell";
  return "";
}

namespace {

// Fills `order` from one JSON object; a later duplicate member wins, as in a map. An order
// without its id, type, price or amount is refused: read as zeros it would be a buy of nothing at
// no price, which the buy ladder would cancel and the sell loop could not follow.
net::Status ReadOrder(simdjson::dom::element element, Order& order) {
  if (element.is_null()) return net::Fail(net::decode::Missing("order", "id"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("order", "an object", element));
  }
  for (auto field : object) {
    const std::string_view key = field.key;
    net::Status status;
    if (key == "id") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Id);
    } else if (key == "datetime") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.DateTime);
    } else if (key == "type") {
      net::decode::Store(status, net::decode::QuotedInt(field.value, key), order.Type);
    } else if (key == "price") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.Price);
    } else if (key == "amount") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.Amount);
    } else if (key == "currency_pair") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.CurrencyPair);
    } else if (key == "market") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Market);
    } else if (key == "amount_at_create") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.AmountAtCreate);
    }
    if (!status) return status;
  }
  const std::string_view missing =
      net::decode::FirstMissing(object, {"id", "type", "price", "amount"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("order", missing));
  return {};
}

// A list of orders; null reads as none.
net::Status ReadOrders(simdjson::dom::element element, Orders& orders) {
  return net::decode::ListOf(element, "orders", orders, ReadOrder);
}

}  // namespace

net::Result<Order> DecodeOrder(std::string_view body) {
  return net::decode::Reply<Order>(body, ReadOrder);
}

net::Result<Orders> DecodeOrders(std::string_view body) {
  return net::decode::Reply<Orders>(body, ReadOrders);
}

net::Result<std::string> EncodeOrder(const Order& order) {
  net::json::Writer writer;
  writer.BeginObject();
  writer.Key("id").String(order.Id);
  writer.Key("datetime").String(order.DateTime);
  writer.Key("type").String(std::to_string(order.Type));
  writer.Key("price").QuotedNumber(order.Price);
  writer.Key("amount").QuotedNumber(order.Amount);
  if (!order.CurrencyPair.empty()) writer.Key("currency_pair").String(order.CurrencyPair);
  if (!order.Market.empty()) writer.Key("market").String(order.Market);
  if (order.AmountAtCreate) writer.Key("amount_at_create").QuotedNumber(*order.AmountAtCreate);
  writer.EndObject();
  return writer.Take();
}

}  // namespace bitstamp
