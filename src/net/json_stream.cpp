// Boost.JSON is header-only here: its implementation is compiled once, in this file.
#include "net/json_stream.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/src.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace net {

namespace {

namespace json = boost::json;

// The SAX handler: collects keys, strings and numbers that arrive in parts, tracks the depth
// and passes whole tokens to the visitor.
struct Handler {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  explicit Handler(JsonVisitor& v) : visitor(&v) {}

  JsonVisitor* visitor;
  std::size_t depth = 0;  // of the next value
  std::string part;       // the parts so far of a key, string or number

  static bool Check(bool ok, json::error_code& ec) {
    if (!ok) ec = json::make_error_code(json::error::syntax);
    return ok;
  }
  bool Whole(std::string_view last, JsonKind kind, json::error_code& ec) {
    bool ok = false;
    if (part.empty()) {
      ok = visitor->Scalar(depth, kind, last);
    } else {
      part.append(last);
      ok = visitor->Scalar(depth, kind, part);
      part.clear();
    }
    return Check(ok, ec);
  }

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code& ec) { return Check(visitor->Done(), ec); }
  bool on_object_begin(json::error_code& ec) {
    return Check(visitor->Begin(depth++, JsonKind::Object), ec);
  }
  bool on_object_end(std::size_t, json::error_code& ec) { return Check(visitor->End(--depth), ec); }
  bool on_array_begin(json::error_code& ec) {
    return Check(visitor->Begin(depth++, JsonKind::Array), ec);
  }
  bool on_array_end(std::size_t, json::error_code& ec) { return Check(visitor->End(--depth), ec); }
  bool on_key_part(json::string_view text, std::size_t, json::error_code&) {
    part.append(text.data(), text.size());
    return true;
  }
  bool on_key(json::string_view text, std::size_t, json::error_code& ec) {
    bool ok = false;
    if (part.empty()) {
      ok = visitor->Key(depth, std::string_view(text.data(), text.size()));
    } else {
      part.append(text.data(), text.size());
      ok = visitor->Key(depth, part);
      part.clear();
    }
    return Check(ok, ec);
  }
  bool on_string_part(json::string_view text, std::size_t, json::error_code&) {
    part.append(text.data(), text.size());
    return true;
  }
  bool on_string(json::string_view text, std::size_t, json::error_code& ec) {
    return Whole(std::string_view(text.data(), text.size()), JsonKind::String, ec);
  }
  bool on_number_part(json::string_view text, json::error_code&) {
    part.append(text.data(), text.size());
    return true;
  }
  bool on_int64(std::int64_t, json::string_view text, json::error_code& ec) {
    return Whole(std::string_view(text.data(), text.size()), JsonKind::Number, ec);
  }
  bool on_uint64(std::uint64_t, json::string_view text, json::error_code& ec) {
    return Whole(std::string_view(text.data(), text.size()), JsonKind::Number, ec);
  }
  // Numbers that simdjson refuses are refused alike: an integer beyond 64 bits (which arrives
  // here as a double) and a value beyond the range of a double.
  bool on_double(double value, json::string_view text, json::error_code& ec) {
    if (!std::isfinite(value)) return Check(false, ec);
    const std::string_view last(text.data(), text.size());
    const auto integer = [](std::string_view t) {
      return t.find_first_of(".eE") == std::string_view::npos;
    };
    if (integer(part) && integer(last)) {
      part.clear();
      return Check(false, ec);
    }
    return Whole(last, JsonKind::Number, ec);
  }
  bool on_bool(bool value, json::error_code& ec) {
    return Check(visitor->Scalar(depth, JsonKind::Bool, value ? "true" : "false"), ec);
  }
  bool on_null(json::error_code& ec) {
    return Check(visitor->Scalar(depth, JsonKind::Null, "null"), ec);
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

struct JsonStream::Impl {
  explicit Impl(JsonVisitor& visitor) : parser(Options(), visitor) {}

  // Nesting as deep as simdjson takes it.
  static json::parse_options Options() {
    json::parse_options options;
    options.max_depth = 1024;
    return options;
  }

  json::basic_parser<Handler> parser;
  bool failed = false;
};

JsonStream::JsonStream(JsonVisitor& visitor) : impl_(std::make_unique<Impl>(visitor)) {}

JsonStream::~JsonStream() = default;

void JsonStream::Write(std::string_view piece) {
  if (impl_->failed) return;
  if (!impl_->parser.done()) {
    json::error_code ec;
    const std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), ec);
    if (ec) {
      impl_->failed = true;
      return;
    }
    piece.remove_prefix(used);
  }
  // After the document: white space only.
  for (char c : piece) {
    if (!IsSpace(c)) {
      impl_->failed = true;
      return;
    }
  }
}

bool JsonStream::Finish() {
  if (impl_->failed) return false;
  if (!impl_->parser.done()) {
    json::error_code ec;
    static constexpr char kNothing[1] = {0};
    impl_->parser.write_some(false, kNothing, 0, ec);
    if (ec || !impl_->parser.done()) impl_->failed = true;
  }
  return !impl_->failed;
}

std::optional<double> ReadJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t intStart = i;
  const std::size_t intDigits = digits();
  if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0')) return std::nullopt;
  bool integer = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    integer = false;
    if (digits() == 0) return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    integer = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size() || (integer && intDigits > 18)) return std::nullopt;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

Error UnreadableBook(std::string_view kept) {
  constexpr std::size_t kShown = 200;
  std::string start(kept.substr(0, kShown));
  for (char& c : start) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return Error{"json: the order book reply is not a readable book: " + start + "..."};
}

}  // namespace net
