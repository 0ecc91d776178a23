#include "empty/conv.h"

#include <array>
#include <charconv>
#include <type_traits>
#include <variant>

#include "net/decode.h"

namespace empty {

namespace {

template <class T>
std::string ToText(T number) {
  // Wide enough for the plain text of any double (up to 309 integer digits, 1074 decimals).
  std::array<char, 1400> text{};
  std::to_chars_result written{};
  if constexpr (std::is_floating_point_v<T>) {
    written =
        std::to_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
  } else {
    written = std::to_chars(text.data(), text.data() + text.size(), number);
  }
  return std::string(text.data(), written.ptr);
}

}  // namespace

std::string AsString(const net::json::Value& v) {
  return std::visit(
      [](const auto& data) -> std::string {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return data;
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
                             std::is_same_v<T, double>) {
          return ToText(data);
        } else {
          return {};
        }
      },
      v.data);
}

double AsFloat64(const net::json::Value& v) {
  if (const auto* number = std::get_if<double>(&v.data)) return *number;
  if (const auto* integer = std::get_if<std::int64_t>(&v.data)) {
    return static_cast<double>(*integer);
  }
  if (const auto* text = v.AsText()) return net::decode::ReadDecimal(*text);
  return 0;
}

}  // namespace empty
