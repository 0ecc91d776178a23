#include "net/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace net::json {

std::string FormatNumber(double number) {
  std::array<char, 400> buffer{};  // the longest fixed text of a double below 1e21 fits easily
  const double magnitude = std::fabs(number);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, format);
  std::string text(buffer.data(), end);
  if (!plain) {
    // to_chars writes at least two exponent digits (1e-07); JSON output reads 1e-7.
    const auto e = text.find('e');
    if (e + 4 == text.size() && text[e + 1] == '-' && text[e + 2] == '0') text.erase(e + 2, 1);
  }
  return text;
}

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 0;
  if (s.size() < length) return 0;
  std::uint32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(text.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out.push_back('"');
  return out;
}

void Writer::Separate() {
  if (needComma_) out_.push_back(',');
  needComma_ = true;
}

Writer& Writer::BeginObject() {
  Separate();
  out_.push_back('{');
  needComma_ = false;
  return *this;
}

Writer& Writer::EndObject() {
  out_.push_back('}');
  needComma_ = true;
  return *this;
}

Writer& Writer::BeginArray() {
  Separate();
  out_.push_back('[');
  needComma_ = false;
  return *this;
}

Writer& Writer::EndArray() {
  out_.push_back(']');
  needComma_ = true;
  return *this;
}

Writer& Writer::Key(std::string_view name) {
  Separate();
  out_ += Quote(name);
  out_.push_back(':');
  needComma_ = false;
  return *this;
}

Writer& Writer::String(std::string_view text) {
  Separate();
  out_ += Quote(text);
  return *this;
}

Writer& Writer::Number(double number) {
  Separate();
  if (std::isfinite(number)) {
    out_ += FormatNumber(number);
  } else {
    if (error_.empty()) {
      error_ = std::isnan(number) ? "json: unsupported value: NaN"
               : number > 0       ? "json: unsupported value: +Inf"
                                  : "json: unsupported value: -Inf";
    }
    out_ += "null";
  }
  return *this;
}

Writer& Writer::QuotedNumber(double number) {
  // Number() keeps the error of a value JSON cannot hold, for Take() to report.
  return std::isfinite(number) ? String(FormatNumber(number)) : Number(number);
}

Writer& Writer::Integer(std::int64_t number) {
  Separate();
  out_ += std::to_string(number);
  return *this;
}

Writer& Writer::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::Null() {
  Separate();
  out_ += "null";
  return *this;
}

Writer& Writer::Raw(std::string_view json) {
  Separate();
  out_ += json;
  return *this;
}

Writer& Writer::Write(const Value& value) {
  struct Visitor {
    Writer& w;
    void operator()(std::monostate) { w.Null(); }
    void operator()(bool b) { w.Bool(b); }
    void operator()(std::int64_t i) { w.Integer(i); }
    void operator()(std::uint64_t u) { w.Separate(); w.out_ += std::to_string(u); }
    void operator()(double d) { w.Number(d); }
    void operator()(const std::string& s) { w.String(s); }
    void operator()(const Array& array) {
      w.BeginArray();
      for (const auto& item : array) w.Write(item);
      w.EndArray();
    }
    void operator()(const Object& object) {
      w.BeginObject();
      for (const auto& [key, item] : object) w.Key(key).Write(item);
      w.EndObject();
    }
  };
  std::visit(Visitor{*this}, value.data);
  return *this;
}

Result<std::string> Writer::Take() {
  if (!error_.empty()) return Fail(error_);
  return std::move(out_);
}

Result<std::string> Encode(const Value& value) { return Writer().Write(value).Take(); }

}  // namespace net::json
