#include "gdax/fields.h"

#include <charconv>
#include <string>

namespace gdax::fields {

net::Result<std::int64_t> LooseInteger(simdjson::dom::element value, std::string_view name) {
  if (value.is_string()) return net::decode::QuotedInt(value, name);
  return net::decode::Int(value, name);
}

net::Result<bool> Bool(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return false;
  if (!value.is_bool()) {
    return net::Fail(net::decode::WrongKind(net::decode::Member(name), "a boolean", value));
  }
  return value.get_bool().value_unsafe();
}

net::Result<GdaxTime> Time(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return GdaxTime{};
  if (!value.is_string()) {
    return net::Fail(net::decode::WrongKind(net::decode::Member(name), "a time", value));
  }
  auto time = ParseGdaxTime(value.get_string().value_unsafe());
  if (!time) return net::Fail("json: " + net::decode::Member(name) + ": " + time.error().message);
  return time;
}

net::Result<simdjson::dom::object> Object(simdjson::dom::element element, std::string_view record) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind(record, "an object", element));
  }
  return object;
}

}  // namespace gdax::fields
