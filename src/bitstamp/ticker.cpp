#include "bitstamp/ticker.h"

#include <array>
#include <utility>

#include "net/decode.h"

namespace bitstamp {

namespace {

// A ticker without its last or high price is refused: read as 0, either would move every price
// limit that is computed from it.
net::Status ReadTicker(simdjson::dom::element element, Ticker& ticker) {
  if (element.is_null()) return net::Fail(net::decode::Missing("ticker", "last"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("ticker", "an object", element));
  }
  const std::array<std::pair<std::string_view, double*>, 8> prices{{
      {"last", &ticker.Last},
      {"high", &ticker.High},
      {"low", &ticker.Low},
      {"vwap", &ticker.Vwap},
      {"volume", &ticker.Volume},
      {"bid", &ticker.Bid},
      {"ask", &ticker.Ask},
      {"open", &ticker.Open},
  }};
  for (auto field : object) {
    const std::string_view key = field.key;
    if (key == "timestamp") {
      auto text = net::decode::Text(field.value, key);
      if (!text) return net::Fail(std::move(text.error()));
      ticker.Timestamp = std::move(*text);
      continue;
    }
    for (const auto& [name, target] : prices) {
      if (key != name) continue;
      auto number = net::decode::QuotedFloat(field.value, key);
      if (!number) return net::Fail(std::move(number.error()));
      *target = *number;
    }
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"last", "high"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("ticker", missing));
  return {};
}

}  // namespace

net::Result<Ticker> DecodeTicker(std::string_view body) {
  return net::decode::Reply<Ticker>(body, ReadTicker);
}

}  // namespace bitstamp
