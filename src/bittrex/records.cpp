#include "bittrex/records.h"

#include <utility>

#include "net/decode.h"
#include "net/json_writer.h"

namespace bittrex {

namespace {

namespace decode = net::decode;

// Reads members one by one into their fields and keeps the first error.
class Fields {
 public:
  explicit Fields(std::string_view record) : record_(record) {}

  void Text(simdjson::dom::element value, std::string_view name, std::string& out) {
    if (!status_) return;
    auto text = decode::Text(value, name);
    if (!text) {
      status_ = net::Fail(std::move(text.error()));
    } else {
      out = std::move(*text);
    }
  }

  void Number(simdjson::dom::element value, std::string_view name, double& out) {
    if (!status_) return;
    if (value.is_null()) {
      out = 0;
    } else if (value.is_number()) {
      out = value.get_double().value_unsafe();
    } else {
      status_ = net::Fail(decode::WrongKind(Subject(name), "a number", value));
    }
  }

  void Bool(simdjson::dom::element value, std::string_view name, bool& out) {
    if (!status_) return;
    if (value.is_null()) {
      out = false;
    } else if (value.is_bool()) {
      out = value.get_bool().value_unsafe();
    } else {
      status_ = net::Fail(decode::WrongKind(Subject(name), "a boolean", value));
    }
  }

  void Stamp(simdjson::dom::element value, std::string_view name, std::optional<Time>& out) {
    std::string text;
    Text(value, name, text);
    if (!status_) return;
    out.reset();
    if (value.is_null()) return;
    auto time = ParseTime(text);
    if (!time) {
      status_ = net::Fail(std::move(time.error()));
    } else {
      out = *time;
    }
  }

  // A time in the layout, or none for anything else: a member read only where it is at hand.
  static void LooseStamp(simdjson::dom::element value, std::optional<Time>& out) {
    out.reset();
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) return;
    if (auto time = ParseTime(text)) out = *time;
  }

  // The status so far, then the check that `object` has every one of `required`.
  net::Status Finish(simdjson::dom::object object,
                     std::initializer_list<std::string_view> required) {
    if (!status_) return status_;
    if (auto missing = decode::FirstMissing(object, required); !missing.empty()) {
      return net::Fail(decode::Missing(record_, missing));
    }
    return {};
  }

 private:
  std::string Subject(std::string_view name) const {
    return std::string(record_) + ": " + decode::Member(name);
  }

  std::string_view record_;
  net::Status status_;
};

// `element` as an object, or the message that it is none.
net::Result<simdjson::dom::object> Object(simdjson::dom::element element, std::string_view record) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(decode::WrongKind(record, "an object", element));
  }
  return object;
}

net::Status ReadMarket(simdjson::dom::element element, BittrexMarket& market) {
  auto object = Object(element, "market");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("market");
  for (auto field : *object) {
    if (field.key == "MarketCurrency") fields.Text(field.value, field.key, market.MarketCurrency);
    if (field.key == "BaseCurrency") fields.Text(field.value, field.key, market.BaseCurrency);
    if (field.key == "MarketName") fields.Text(field.value, field.key, market.MarketName);
  }
  return fields.Finish(*object, {"MarketName"});
}

net::Status ReadSummary(simdjson::dom::element element, BittrexMarketSummary& summary) {
  auto object = Object(element, "market summary");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("market summary");
  for (auto field : *object) {
    if (field.key == "MarketName") fields.Text(field.value, field.key, summary.MarketName);
    if (field.key == "High") fields.Number(field.value, field.key, summary.High);
  }
  return fields.Finish(*object, {"High"});
}

net::Status ReadBookEntry(simdjson::dom::element element, BittrexBookEntry& entry) {
  auto object = Object(element, "order book entry");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("order book entry");
  for (auto field : *object) {
    if (field.key == "Quantity") fields.Number(field.value, field.key, entry.Quantity);
    if (field.key == "Rate") fields.Number(field.value, field.key, entry.Rate);
  }
  return fields.Finish(*object, {"Quantity", "Rate"});
}

net::Status ReadOrder(simdjson::dom::element element, BittrexOrder& order) {
  auto object = Object(element, "order");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("order");
  for (auto field : *object) {
    const std::string_view key = field.key;
    if (key == "OrderUuid") fields.Text(field.value, key, order.OrderUuid);
    if (key == "Exchange") fields.Text(field.value, key, order.Exchange);
    if (key == "TimeStamp") fields.Stamp(field.value, key, order.TimeStamp);
    if (key == "OrderType") fields.Text(field.value, key, order.OrderType);
    if (key == "Limit") fields.Number(field.value, key, order.Limit);
    if (key == "Quantity") fields.Number(field.value, key, order.Quantity);
    if (key == "QuantityRemaining") fields.Number(field.value, key, order.QuantityRemaining);
    if (key == "Commission") fields.Number(field.value, key, order.Commission);
    if (key == "Price") fields.Number(field.value, key, order.Price);
    if (key == "PricePerUnit") fields.Number(field.value, key, order.PricePerUnit);
    if (key == "Opened") Fields::LooseStamp(field.value, order.Opened);
    if (key == "Closed") Fields::LooseStamp(field.value, order.Closed);
  }
  return fields.Finish(*object, {"OrderUuid", "Exchange", "OrderType", "Limit", "Quantity"});
}

}  // namespace

int bittrexOrders::indexByUuid(std::string_view uuid) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].OrderUuid == uuid) return static_cast<int>(i);
  }
  return -1;
}

net::Status ReadMarkets(simdjson::dom::element result, std::vector<BittrexMarket>& markets) {
  return decode::ListOf(result, "markets", markets, ReadMarket);
}

net::Status ReadTicker(simdjson::dom::element result, BittrexTicker& ticker) {
  if (result.is_null()) return net::Fail(decode::Missing("ticker", "Last"));
  auto object = Object(result, "ticker");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("ticker");
  for (auto field : *object) {
    if (field.key == "Bid") fields.Number(field.value, field.key, ticker.Bid);
    if (field.key == "Ask") fields.Number(field.value, field.key, ticker.Ask);
    if (field.key == "Last") fields.Number(field.value, field.key, ticker.Last);
  }
  return fields.Finish(*object, {"Last"});
}

net::Status ReadSummaries(simdjson::dom::element result,
                          std::vector<BittrexMarketSummary>& summaries) {
  return decode::ListOf(result, "market summaries", summaries, ReadSummary);
}

net::Status ReadBook(simdjson::dom::element result, std::vector<BittrexBookEntry>& entries) {
  return decode::ListOf(result, "order book", entries, ReadBookEntry);
}

net::Status ReadUuid(simdjson::dom::element result, std::string& uuid) {
  if (result.is_null()) return net::Fail(decode::Missing("new order", "uuid"));
  auto object = Object(result, "new order");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("new order");
  for (auto field : *object) {
    if (field.key == "uuid") fields.Text(field.value, field.key, uuid);
  }
  return fields.Finish(*object, {"uuid"});
}

net::Status ReadOrders(simdjson::dom::element result, bittrexOrders& orders) {
  return decode::ListOf(result, "orders", orders, ReadOrder);
}

net::Status ReadOrderDetail(simdjson::dom::element result, BittrexOrderDetail& d) {
  if (result.is_null()) return net::Fail(decode::Missing("order", "OrderUuid"));
  auto object = Object(result, "order");
  if (!object) return net::Fail(std::move(object.error()));
  Fields fields("order");
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element v = field.value;
    if (key == "AccountId") fields.Text(v, key, d.AccountId);
    if (key == "OrderUuid") fields.Text(v, key, d.OrderUuid);
    if (key == "Exchange") fields.Text(v, key, d.Exchange);
    if (key == "Type") fields.Text(v, key, d.Type);
    if (key == "Quantity") fields.Number(v, key, d.Quantity);
    if (key == "QuantityRemaining") fields.Number(v, key, d.QuantityRemaining);
    if (key == "Limit") fields.Number(v, key, d.Limit);
    if (key == "Reserved") fields.Number(v, key, d.Reserved);
    if (key == "ReserveRemaining") fields.Number(v, key, d.ReserveRemaining);
    if (key == "CommissionReserved") fields.Number(v, key, d.CommissionReserved);
    if (key == "CommissionReserveRemaining") fields.Number(v, key, d.CommissionReserveRemaining);
    if (key == "CommissionPaid") fields.Number(v, key, d.CommissionPaid);
    if (key == "Price") fields.Number(v, key, d.Price);
    if (key == "PricePerUnit") fields.Number(v, key, d.PricePerUnit);
    if (key == "Opened") fields.Text(v, key, d.Opened);
    if (key == "Closed") fields.Text(v, key, d.Closed);
    if (key == "IsOpen") fields.Bool(v, key, d.IsOpen);
    if (key == "Sentinel") fields.Text(v, key, d.Sentinel);
    if (key == "CancelInitiated") fields.Bool(v, key, d.CancelInitiated);
    if (key == "ImmediateOrCancel") fields.Bool(v, key, d.ImmediateOrCancel);
    if (key == "IsConditional") fields.Bool(v, key, d.IsConditional);
    if (key == "Condition") fields.Text(v, key, d.Condition);
    if (key == "ConditionTarget") fields.Text(v, key, d.ConditionTarget);
  }
  return fields.Finish(*object, {"OrderUuid", "Exchange", "Type", "Quantity", "Limit"});
}

net::Result<std::string> EncodeOrder(const BittrexOrder& order) {
  net::json::Writer w;
  w.BeginObject();
  w.Key("OrderUuid").String(order.OrderUuid);
  w.Key("Exchange").String(order.Exchange);
  w.Key("TimeStamp")
      .String(order.TimeStamp ? FormatTime(*order.TimeStamp) : std::string(kZeroTime));
  w.Key("OrderType").String(order.OrderType);
  w.Key("Limit").Number(order.Limit);
  w.Key("Quantity").Number(order.Quantity);
  w.Key("QuantityRemaining").Number(order.QuantityRemaining);
  w.Key("Commission").Number(order.Commission);
  w.Key("Price").Number(order.Price);
  w.Key("PricePerUnit").Number(order.PricePerUnit);
  w.EndObject();
  return w.Take();
}

net::Result<std::string> EncodeOrderDetail(const BittrexOrderDetail& d) {
  net::json::Writer w;
  w.BeginObject();
  w.Key("AccountId").String(d.AccountId);
  w.Key("OrderUuid").String(d.OrderUuid);
  w.Key("Exchange").String(d.Exchange);
  w.Key("Type").String(d.Type);
  w.Key("Quantity").Number(d.Quantity);
  w.Key("QuantityRemaining").Number(d.QuantityRemaining);
  w.Key("Limit").Number(d.Limit);
  w.Key("Reserved").Number(d.Reserved);
  w.Key("ReserveRemaining").Number(d.ReserveRemaining);
  w.Key("CommissionReserved").Number(d.CommissionReserved);
  w.Key("CommissionReserveRemaining").Number(d.CommissionReserveRemaining);
  w.Key("CommissionPaid").Number(d.CommissionPaid);
  w.Key("Price").Number(d.Price);
  w.Key("PricePerUnit").Number(d.PricePerUnit);
  w.Key("Opened").String(d.Opened);
  w.Key("Closed").String(d.Closed);
  w.Key("IsOpen").Bool(d.IsOpen);
  w.Key("Sentinel").String(d.Sentinel);
  w.Key("CancelInitiated").Bool(d.CancelInitiated);
  w.Key("ImmediateOrCancel").Bool(d.ImmediateOrCancel);
  w.Key("IsConditional").Bool(d.IsConditional);
  w.Key("Condition").String(d.Condition);
  w.Key("ConditionTarget").String(d.ConditionTarget);
  w.EndObject();
  return w.Take();
}

}  // namespace bittrex
