#include "cexio/order.h"

#include <cmath>
#include <utility>

#include "net/decode.h"
#include "net/json_writer.h"

namespace cexio {

std::string_view String(Side side) {
  switch (side) {
    case Side::Buy:
      return "buy";
    case Side::Sell:
      return "sell";
    default:
      return "";
  }
}

Side NewSide(std::string_view text) {
  if (text == "buy") return Side::Buy;
  if (text == "sell") return Side::Sell;
  return Side::None;
}

int Orders::IndexById(std::string_view id) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

const Order* Orders::OrderById(std::string_view id) const {
  const int i = IndexById(id);
  return i < 0 ? nullptr : &(*this)[static_cast<std::size_t>(i)];
}

namespace {

// Fills `order` from one JSON object; a later duplicate member wins, as in a map. An order
// without its id, type, price or amount is refused: read as zeros it would be a buy of nothing at
// no price, which the buy ladder would cancel and the sell loop would answer with a sell at 0.
net::Status ReadOrder(simdjson::dom::element element, Order& order) {
  if (element.is_null()) return net::Fail(net::decode::Missing("order", "id"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("order", "an object", element));
  }
  for (auto field : object) {
    const std::string_view key = field.key;
    net::Status status;
    const auto store = [&status](auto result, auto& target) {
      if (result) {
        target = std::move(*result);
      } else {
        status = net::Fail(std::move(result.error()));
      }
    };
    if (key == "id") {
      store(net::decode::Text(field.value, key), order.Id);
    } else if (key == "type") {
      store(net::decode::Text(field.value, key), order.Type);
    } else if (key == "price") {
      store(net::decode::QuotedFloat(field.value, key), order.Price);
    } else if (key == "amount") {
      store(net::decode::QuotedFloat(field.value, key), order.Amount);
    } else if (key == "pending") {
      store(net::decode::QuotedFloat(field.value, key), order.Pending);
    } else if (key == "status") {
      store(net::decode::Text(field.value, key), order.Status);
    } else if (key == "remains") {
      double remains = 0;
      store(net::decode::QuotedFloat(field.value, key), remains);
      order.Remains = remains;
    } else if (key == "symbol1") {
      store(net::decode::Text(field.value, key), order.Symbol1);
    } else if (key == "symbol2") {
      store(net::decode::Text(field.value, key), order.Symbol2);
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
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("orders", "a list", element));
  }
  orders.reserve(items.size());
  for (auto item : items) {
    Order order;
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
  writer.Key("type").String(order.Type);
  WriteQuotedNumber(writer, "price", order.Price);
  WriteQuotedNumber(writer, "amount", order.Amount);
  WriteQuotedNumber(writer, "pending", order.Pending);
  writer.Key("symbol1").String(order.Symbol1);
  writer.Key("symbol2").String(order.Symbol2);
  writer.EndObject();
  return writer.Take();
}

}  // namespace cexio
