#include "bitstamp/reply.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace bitstamp {

std::string DefaultNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";
  // The shortest digits in scientific form tell the decimal exponent.
  std::array<char, 64> buffer{};
  const auto scientific = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                        std::chars_format::scientific);
  const std::string text(buffer.data(), scientific.ptr);
  const std::size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  if (number != 0 && (exponent < -4 || exponent >= 21)) {
    // At least two exponent digits with their sign: 1e-05, 1.5e+21.
    std::string result(text, 0, e + 1);
    result += exponent < 0 ? '-' : '+';
    if (std::abs(exponent) < 10) result += '0';
    result += std::to_string(std::abs(exponent));
    return result;
  }
  // Here the exponent is at most 20, so the fixed text is short.
  std::array<char, 64> fixed{};
  const auto plain =
      std::to_chars(fixed.data(), fixed.data() + fixed.size(), number, std::chars_format::fixed);
  return std::string(fixed.data(), plain.ptr);
}

std::string DefaultText(simdjson::dom::element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::STRING:
      return std::string(value.get_string().value_unsafe());
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      // Every JSON number is a double here, integers included, as a loose decoder reads them.
      return DefaultNumber(value.get_double().value_unsafe());
    case element_type::BOOL:
      return value.get_bool().value_unsafe() ? "true" : "false";
    case element_type::NULL_VALUE:
      return "<nil>";
    case element_type::ARRAY: {
      std::string text = "[";
      bool first = true;
      simdjson::dom::array items;
      if (value.get(items) != simdjson::SUCCESS) return text + "]";
      for (auto item : items) {
        if (!first) text += ' ';
        first = false;
        text += DefaultText(item);
      }
      return text + "]";
    }
    case element_type::OBJECT: {
      std::vector<std::pair<std::string_view, simdjson::dom::element>> members;
      simdjson::dom::object object;
      if (value.get(object) != simdjson::SUCCESS) return "map[]";
      for (auto field : object) members.emplace_back(field.key, field.value);
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string text = "map[";
      for (std::size_t i = 0; i < members.size(); ++i) {
        // A later member of the same name replaces an earlier one, as in a map.
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (text.size() > 4) text += ' ';
        text += members[i].first;
        text += ':';
        text += DefaultText(members[i].second);
      }
      return text + "]";
    }
  }
  return "";
}

net::Status CheckReply(std::string_view body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body.data(), body.size()).get(root) != simdjson::SUCCESS) return {};
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return {};
  const simdjson::dom::element* reason = nullptr;
  simdjson::dom::element last;
  for (auto field : object) {
    if (field.key == "reason") {
      last = field.value;
      reason = &last;
    }
  }
  if (reason == nullptr) return {};
  return net::Refused(DefaultText(*reason));
}

bool RateLimited(const net::HttpResponse& response) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(response.body.data(), response.body.size()).get(root) != simdjson::SUCCESS)
    return false;
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return false;
  for (auto field : object) {
    std::string_view code;
    if ((field.key == "response_code" || field.key == "code") &&
        field.value.get(code) == simdjson::SUCCESS && code == "400.002") {
      return true;
    }
  }
  return false;
}

}  // namespace bitstamp
