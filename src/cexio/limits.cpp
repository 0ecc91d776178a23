#include "cexio/limits.h"

#include <utility>

#include "net/decode.h"

namespace cexio {

namespace {

// Moves a read value into `target`, or keeps the error in `status`.
template <class Result, class Target>
void Store(net::Status& status, Result result, Target& target) {
  if (result) {
    target = std::move(*result);
  } else {
    status = net::Fail(std::move(result.error()));
  }
}

// A pair without its symbols names no market.
net::Status ReadPair(simdjson::dom::element element, Pair& pair) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("pair", "an object", element));
  }
  for (auto field : object) {
    const std::string_view key = field.key;
    net::Status status;
    if (key == "maxLotSize") Store(status, net::decode::Float(field.value, key), pair.MaxLotSize);
    if (key == "minLotSize") Store(status, net::decode::Float(field.value, key), pair.MinLotSize);
    if (key == "maxPrice") Store(status, net::decode::QuotedFloat(field.value, key), pair.MaxPrice);
    if (key == "minPrice") Store(status, net::decode::QuotedFloat(field.value, key), pair.MinPrice);
    if (key == "symbol1") Store(status, net::decode::Text(field.value, key), pair.Symbol1);
    if (key == "symbol2") Store(status, net::decode::Text(field.value, key), pair.Symbol2);
    if (!status) return status;
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"symbol1", "symbol2"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("pair", missing));
  return {};
}

net::Status ReadPairs(simdjson::dom::element element, std::vector<Pair>& pairs) {
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind(net::decode::Member("pairs"), "a list", element));
  }
  for (auto item : items) {
    Pair pair;
    if (auto status = ReadPair(item, pair); !status) return status;
    pairs.push_back(std::move(pair));
  }
  return {};
}

net::Status ReadData(simdjson::dom::element element, Output& output) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind(net::decode::Member("data"), "an object", element));
  }
  if (!net::decode::FirstMissing(object, {"pairs"}).empty()) {
    return net::Fail(net::decode::Missing("currency limits", "pairs"));
  }
  for (auto field : object) {
    if (field.key != "pairs") continue;
    output.Pairs.clear();
    if (auto status = ReadPairs(field.value, output.Pairs); !status) return status;
  }
  return {};
}

// The reply with its list of pairs; one without it is refused rather than read as no markets.
net::Status ReadOutput(simdjson::dom::element element, Output& output) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("currency limits", "an object", element));
  }
  if (!net::decode::FirstMissing(object, {"data"}).empty()) {
    return net::Fail(net::decode::Missing("currency limits", "data"));
  }
  for (auto field : object) {
    const std::string_view key = field.key;
    net::Status status;
    if (key == "ok") Store(status, net::decode::Text(field.value, key), output.OK);
    if (key == "data") status = ReadData(field.value, output);
    if (!status) return status;
  }
  return {};
}

}  // namespace

net::Result<Output> DecodeOutput(std::string_view body) {
  return net::decode::Reply<Output>(body, ReadOutput);
}

}  // namespace cexio
