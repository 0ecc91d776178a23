#include "cexio/order.h"

#include <chrono>
#include <utility>

#include "net/decode.h"
#include "net/json_writer.h"
#include "pricing/decimal.h"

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
    if (key == "id") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Id);
    } else if (key == "type") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Type);
    } else if (key == "price") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.Price);
    } else if (key == "amount") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.Amount);
    } else if (key == "pending") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), order.Pending);
    } else if (key == "status") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Status);
    } else if (key == "remains") {
      double remains = 0;
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), remains);
      order.Remains = remains;
    } else if (key == "lastTxTime") {
      // Read only for telling how far back the archive must be asked: any other kind is left
      // unread rather than refusing the order.
      std::string_view text;
      if (field.value.get_string().get(text) == simdjson::SUCCESS) order.LastTxTime = text;
    } else if (key == "time") {
      // Only a look back reads it: a kind other than text or a whole number is left unread.
      std::string_view text;
      std::int64_t number = 0;
      if (field.value.get_string().get(text) == simdjson::SUCCESS) {
        order.Time = text;
      } else if (field.value.get_int64().get(number) == simdjson::SUCCESS) {
        order.Time = std::to_string(number);
      }
    } else if (key == "symbol1") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Symbol1);
    } else if (key == "symbol2") {
      net::decode::Store(status, net::decode::Text(field.value, key), order.Symbol2);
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
  writer.Key("type").String(order.Type);
  writer.Key("price").QuotedNumber(order.Price);
  writer.Key("amount").QuotedNumber(order.Amount);
  writer.Key("pending").QuotedNumber(order.Pending);
  writer.Key("symbol1").String(order.Symbol1);
  writer.Key("symbol2").String(order.Symbol2);
  writer.EndObject();
  return writer.Take();
}

double ExecutedAmount(const Order& order) {
  if (order.Status == "c") return 0;
  if (order.Status != "cd") return order.Amount;
  if (!order.Remains || !(*order.Remains < order.Amount)) return 0;
  return (pricing::Decimal(order.Amount) - pricing::Decimal(*order.Remains)).ToDouble();
}

std::optional<std::int64_t> TakenSeconds(const Order& order) {
  const std::string& text = order.Time;
  if (!text.empty() && text.size() <= 18 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    return std::stoll(text) / 1000;
  }
  return ArchiveSeconds(text);
}

std::optional<std::int64_t> ArchiveSeconds(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS" at fixed places; what follows is a fraction and a zone of UTC.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t digits) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  for (const char c : text.substr(19)) {
    if (!(c == '.' || c == 'Z' || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  return std::chrono::sys_days{date}.time_since_epoch() / std::chrono::seconds(1) + hour * 3600 +
         minute * 60 + second;
}

}  // namespace cexio
