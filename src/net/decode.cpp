#include "net/decode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace net::decode {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when `text` is one JSON number token: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// from_chars of a whole text. A value below the smallest double reads as its nearest double
// (zero), one above the largest fails.
bool ParseWhole(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ptr != end) return false;
  if (ec == std::errc::result_out_of_range) {
    const std::string copy(text);
    out = std::strtod(copy.c_str(), nullptr);
    return !std::isinf(out);
  }
  return ec == std::errc{};
}

}  // namespace

net::Result<simdjson::dom::element> Parse(simdjson::dom::parser& parser, std::string_view body,
                                          std::size_t capacity) {
  // simdjson reads whole blocks past the end of the text; with that much room spare in the
  // body's own buffer it parses in place, else it copies the text into a padded buffer first.
  const bool padded = capacity >= body.size() + simdjson::SIMDJSON_PADDING;
  simdjson::dom::element root;
  if (auto error = parser.parse(body.data(), body.size(), !padded).get(root);
      error != simdjson::SUCCESS) {
    return net::Fail(std::string("json: ") + simdjson::error_message(error));
  }
  return root;
}

net::Error Failure(std::string_view message, std::string_view body) {
  std::string text(message);
  text += ": ";
  text += body;
  return net::Error{std::move(text)};
}

std::string_view KindName(simdjson::dom::element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::ARRAY:
      return "a list";
    case element_type::OBJECT:
      return "an object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      return "a number";
    case element_type::STRING:
      return "a string";
    case element_type::BOOL:
      return "a boolean";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "a value";
}

std::string WrongKind(std::string_view subject, std::string_view want, simdjson::dom::element got) {
  std::string message = "json: ";
  message += subject;
  message += ": want ";
  message += want;
  message += ", got ";
  if (got.is_string()) {
    message += "\"";
    message += got.get_string().value_unsafe();
    message += "\"";
  } else {
    message += KindName(got);
  }
  return message;
}

std::string_view FirstMissing(simdjson::dom::object object,
                              std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    bool present = false;
    for (auto field : object) {
      if (field.key == name) present = !field.value.is_null();
    }
    if (!present) return name;
  }
  return {};
}

std::string Missing(std::string_view record, std::string_view name) {
  std::string message = "json: ";
  message += record;
  message += ": ";
  message += Member(name);
  message += " is missing";
  return message;
}

std::string Member(std::string_view name) {
  std::string quoted = "\"";
  quoted += name;
  quoted += "\"";
  return quoted;
}

net::Result<std::string> Text(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return std::string();
  if (!value.is_string()) return net::Fail(WrongKind(Member(name), "a string", value));
  return std::string(value.get_string().value_unsafe());
}

net::Result<double> QuotedFloat(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return 0.0;
  double number = 0;
  if (!value.is_string() || !IsJsonNumber(value.get_string().value_unsafe()) ||
      !ParseWhole(value.get_string().value_unsafe(), number)) {
    return net::Fail(WrongKind(Member(name), "a number inside a string", value));
  }
  return number;
}

net::Result<std::int64_t> QuotedInt(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return std::int64_t{0};
  std::int64_t number = 0;
  if (value.is_string()) {
    const std::string_view text = value.get_string().value_unsafe();
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (!text.empty() && ptr == end && ec == std::errc{}) return number;
  }
  return net::Fail(WrongKind(Member(name), "an integer inside a string", value));
}

net::Result<double> Float(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return 0.0;
  double number = 0;
  if (!value.is_number() || value.get_double().get(number) != simdjson::SUCCESS) {
    return net::Fail(WrongKind(Member(name), "a number", value));
  }
  return number;
}

net::Result<std::int64_t> Int(simdjson::dom::element value, std::string_view name) {
  if (value.is_null()) return std::int64_t{0};
  std::int64_t number = 0;
  if (!value.is_int64() || value.get_int64().get(number) != simdjson::SUCCESS) {
    return net::Fail(WrongKind(Member(name), "an integer", value));
  }
  return number;
}

double ReadDecimal(std::string_view text) {
  // from_chars takes no plus sign; a second sign after it is still refused below.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return 0;
  }
  // from_chars would also read "nan(chars)", which is no number.
  double number = 0;
  if (text.empty() || text.find('(') != std::string_view::npos || !ParseWhole(text, number)) {
    return 0;
  }
  return number;
}

}  // namespace net::decode
