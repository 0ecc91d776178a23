// Reading the members of GDAX's records from simdjson, beside the shared helpers of
// net/decode.h: the member kinds that only GDAX uses (JSON integers, booleans, GdaxTime), and a
// small step that keeps the first error of a record.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "gdax/time.h"
#include "net/decode.h"
#include "net/result.h"

namespace gdax::fields {

// A JSON integer; null reads as 0.
net::Result<std::int64_t> Integer(simdjson::dom::element value, std::string_view name);

// A JSON integer, or one written inside a string; null reads as 0.
net::Result<std::int64_t> LooseInteger(simdjson::dom::element value, std::string_view name);

// true or false; null reads as false.
net::Result<bool> Bool(simdjson::dom::element value, std::string_view name);

// A GdaxTime inside a string; null reads as the zero time.
net::Result<GdaxTime> Time(simdjson::dom::element value, std::string_view name);

// `element` as an object, or the message "json: <record>: want an object, got ...".
net::Result<simdjson::dom::object> Object(simdjson::dom::element element, std::string_view record);

// Moves a read value into its field, or keeps the first error in `status`.
template <class T, class Field>
void Store(net::Status& status, net::Result<T> result, Field& target) {
  if (!status) return;
  if (result) {
    target = std::move(*result);
  } else {
    status = net::Fail(std::move(result.error()));
  }
}

}  // namespace gdax::fields
