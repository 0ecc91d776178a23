// The one JSON writer of the program. It writes compact JSON (no white space between tokens) and
// numbers as the shortest decimal text that reads back to the same double: plain notation from
// 1e-6 up to 1e21, exponent notation outside (1e-7, 1e+21). NaN and the infinities cannot be
// written; Take() then fails with "json: unsupported value: NaN" (or +Inf, -Inf).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/json_value.h"
#include "net/result.h"

namespace net::json {

class Writer {
 public:
  Writer& BeginObject();
  Writer& EndObject();
  Writer& BeginArray();
  Writer& EndArray();
  // The name of the next member inside an object.
  Writer& Key(std::string_view name);
  Writer& String(std::string_view text);
  Writer& Number(double number);
  // A number inside a string ("7000.5"), as exchanges write prices; NaN and the infinities fail
  // as in Number().
  Writer& QuotedNumber(double number);
  Writer& Integer(std::int64_t number);
  Writer& Bool(bool value);
  Writer& Null();
  Writer& Write(const Value& value);
  // Pre-encoded JSON text, placed as one value.
  Writer& Raw(std::string_view json);

  // The text written so far, or the first error (a number that JSON cannot hold).
  Result<std::string> Take();

 private:
  void Separate();

  std::string out_;
  std::string error_;
  bool needComma_ = false;  // a value was written at this level and the next one needs a comma
};

// The shortest text that reads back to `number`, as described above. Finite numbers only.
std::string FormatNumber(double number);

// `text` as a JSON string literal, quotes included. Invalid UTF-8 becomes U+FFFD.
std::string Quote(std::string_view text);

// One value as compact JSON.
Result<std::string> Encode(const Value& value);

}  // namespace net::json
