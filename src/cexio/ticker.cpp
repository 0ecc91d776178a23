#include "cexio/ticker.h"

#include <array>
#include <utility>

#include "net/decode.h"

namespace cexio {

namespace {

// A ticker without its last or high price is refused: read as 0, either would move every price
// limit that is computed from it.
net::Status ReadTicker(simdjson::dom::element element, Ticker& ticker) {
  if (element.is_null()) return net::Fail(net::decode::Missing("ticker", "last"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("ticker", "an object", element));
  }
  const std::array<std::pair<std::string_view, double*>, 5> quoted{{
      {"low", &ticker.Low},
      {"high", &ticker.High},
      {"last", &ticker.Last},
      {"volume", &ticker.Volume},
      {"volume30d", &ticker.Volume30d},
  }};
  const std::array<std::pair<std::string_view, double*>, 2> plain{{
      {"bid", &ticker.Bid},
      {"ask", &ticker.Ask},
  }};
  for (auto field : object) {
    const std::string_view key = field.key;
    if (key == "timestamp") {
      auto number = net::decode::QuotedInt(field.value, key);
      if (!number) return net::Fail(std::move(number.error()));
      ticker.Timestamp = *number;
    }
    for (const auto& [name, target] : quoted) {
      if (key != name) continue;
      auto number = net::decode::QuotedFloat(field.value, key);
      if (!number) return net::Fail(std::move(number.error()));
      *target = *number;
    }
    for (const auto& [name, target] : plain) {
      if (key != name) continue;
      auto number = net::decode::Float(field.value, key);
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

}  // namespace cexio
