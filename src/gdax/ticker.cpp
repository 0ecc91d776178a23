#include "gdax/ticker.h"

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

net::Status ReadTicker(simdjson::dom::element element, GdaxTicker& ticker) {
  auto object = fields::Object(element, "ticker");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  using net::decode::QuotedFloat;
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element value = field.value;
    if (key == "trade_id") {
      net::decode::Store(status, net::decode::Int(value, key), ticker.TradeId);
    } else if (key == "price") {
      net::decode::Store(status, QuotedFloat(value, key), ticker.Price);
    } else if (key == "size") {
      net::decode::Store(status, QuotedFloat(value, key), ticker.Size);
    } else if (key == "time") {
      net::decode::Store(status, fields::Time(value, key), ticker.Time);
    } else if (key == "bid") {
      net::decode::Store(status, QuotedFloat(value, key), ticker.Bid);
    } else if (key == "ask") {
      net::decode::Store(status, QuotedFloat(value, key), ticker.Ask);
    } else if (key == "volume") {
      net::decode::Store(status, QuotedFloat(value, key), ticker.Volume);
    }
    if (!status) return status;
  }
  if (!net::decode::FirstMissing(*object, {"price"}).empty()) {
    return net::Fail(net::decode::Missing("ticker", "price"));
  }
  return {};
}

net::Status ReadStats(simdjson::dom::element element, GdaxStats& stats) {
  auto object = fields::Object(element, "stats");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  using net::decode::QuotedFloat;
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element value = field.value;
    if (key == "low") {
      net::decode::Store(status, QuotedFloat(value, key), stats.Low);
    } else if (key == "high") {
      net::decode::Store(status, QuotedFloat(value, key), stats.High);
    } else if (key == "open") {
      net::decode::Store(status, QuotedFloat(value, key), stats.Open);
    } else if (key == "volume") {
      net::decode::Store(status, QuotedFloat(value, key), stats.Volume);
    }
    if (!status) return status;
  }
  if (!net::decode::FirstMissing(*object, {"high"}).empty()) {
    return net::Fail(net::decode::Missing("stats", "high"));
  }
  return {};
}

}  // namespace

net::Result<GdaxTicker> DecodeTicker(std::string_view body) {
  return net::decode::Reply<GdaxTicker>(body, ReadTicker);
}

net::Result<GdaxStats> DecodeStats(std::string_view body) {
  return net::decode::Reply<GdaxStats>(body, ReadStats);
}

}  // namespace gdax
