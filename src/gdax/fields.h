// Reading the members of GDAX's records from simdjson, beside the shared helpers of
// net/decode.h: booleans, integers that may come inside strings, GdaxTime, and an object that
// names its record in the message.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string_view>

#include "gdax/time.h"
#include "net/decode.h"
#include "net/result.h"

namespace gdax::fields {

// A JSON integer, or one written inside a string; null reads as 0.
net::Result<std::int64_t> LooseInteger(simdjson::dom::element value, std::string_view name);

// true or false; null reads as false.
net::Result<bool> Bool(simdjson::dom::element value, std::string_view name);

// A GdaxTime inside a string; null reads as the zero time.
net::Result<GdaxTime> Time(simdjson::dom::element value, std::string_view name);

// `element` as an object, or the message "json: <record>: want an object, got ...".
net::Result<simdjson::dom::object> Object(simdjson::dom::element element, std::string_view record);

}  // namespace gdax::fields
