// An owning, loosely typed JSON value: what a member holds whose type an exchange varies (a price
// sent sometimes as a number, sometimes as a string), and records such as a transaction whose
// member names depend on the market. Parse() reads a whole document with simdjson.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "net/result.h"

namespace net::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;  // members in document order

struct Value {
  using Data = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string,
                            Array, Object>;
  Data data;

  Value() = default;
  template <class T>
    requires std::is_constructible_v<Data, T&&>
  Value(T&& v) : data(std::forward<T>(v)) {}  // NOLINT: implicit by design, like a JSON literal

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  const std::string* AsText() const { return std::get_if<std::string>(&data); }
  const Array* AsArray() const { return std::get_if<Array>(&data); }
  const Object* AsObject() const { return std::get_if<Object>(&data); }
  // The first member called `name` of an object; null when this is no object or has none.
  const Value* Find(std::string_view name) const;
};

// Parses one JSON document. The error is "json: " and simdjson's description of the fault.
Result<Value> Parse(std::string_view text);

}  // namespace net::json
