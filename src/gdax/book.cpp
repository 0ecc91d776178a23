#include "gdax/book.h"

#include <charconv>
#include <optional>

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

// The start of a body for an error text: a full book is megabytes long.
constexpr std::size_t kBodyShown = 1000;

net::Error BodyFailure(std::string_view message, std::string_view body) {
  if (body.size() <= kBodyShown) return net::decode::Failure(message, body);
  std::string start(body.substr(0, kBodyShown));
  start += "...";
  return net::decode::Failure(message, start);
}

net::Status ReadNumber(simdjson::dom::element value, std::string_view name, double& out) {
  if (!value.is_string()) return net::Fail("Expected string");
  auto number = net::decode::QuotedFloat(value, name);
  if (!number) return net::Fail(std::move(number.error()));
  out = *number;
  return {};
}

net::Status ReadEntry(simdjson::dom::element element, GdaxBookEntry& entry) {
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("book entry", "a list", element));
  }
  if (items.size() < 3) {
    return net::Fail("json: book entry: want 3 elements, got " + std::to_string(items.size()));
  }
  auto item = items.begin();
  if (auto status = ReadNumber(*item, "price", entry.Price); !status) return status;
  ++item;
  if (auto status = ReadNumber(*item, "size", entry.Size); !status) return status;
  ++item;
  const simdjson::dom::element third = *item;
  if (third.is_number()) {
    entry.NumOrders = third.get_double().value_unsafe();
  } else if (third.is_string()) {
    entry.OrderId = std::string(third.get_string().value_unsafe());
  } else {
    return net::Fail("Could not parse 3rd column, tried float and string");
  }
  return {};
}

net::Status ReadSide(simdjson::dom::element element, std::string_view name,
                     std::vector<GdaxBookEntry>& entries) {
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind(net::decode::Member(name), "a list", element));
  }
  entries.assign(items.size(), GdaxBookEntry{});
  std::size_t i = 0;
  for (auto item : items) {
    if (auto status = ReadEntry(item, entries[i++]); !status) return status;
  }
  return {};
}

namespace ondemand = simdjson::ondemand;

// Whether `value` is null; nothing for a damaged literal such as "nul" or "nulx", which the full
// pass then refuses. is_null() reports that as an error, which a plain conversion to bool would
// throw.
std::optional<bool> IsNull(ondemand::value& value) {
  bool null = false;
  if (value.is_null().get(null) != simdjson::SUCCESS) return std::nullopt;
  return null;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when `text` is one JSON number token, as the full pass reads numbers inside strings:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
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

// A price or size where it lies in the body: a string without escapes; nothing for anything
// else, which the full pass then judges.
std::optional<double> QuickNumber(ondemand::value element) {
  ondemand::raw_json_string raw;
  if (element.get_raw_json_string().get(raw) != simdjson::SUCCESS) return std::nullopt;
  const char* begin = reinterpret_cast<const char*>(raw.raw());
  const char* end = begin;
  while (*end != '"' && *end != '\\') ++end;  // the body is valid JSON so far: a quote ends it
  if (*end == '\\') return std::nullopt;
  const std::string_view text(begin, static_cast<std::size_t>(end - begin));
  if (!IsJsonNumber(text)) return std::nullopt;
  double number = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return number;
}

// The entries of one side; false on anything the full pass might refuse or read otherwise.
bool QuickEntries(ondemand::value side, std::vector<GdaxPriceSize>& entries) {
  ondemand::array items;
  if (side.get_array().get(items) != simdjson::SUCCESS) return false;
  for (auto item : items) {
    ondemand::array entry;
    if (item.get_array().get(entry) != simdjson::SUCCESS) return false;
    GdaxPriceSize level;
    std::size_t count = 0;
    for (auto element : entry) {
      ondemand::value value;
      if (element.get(value) != simdjson::SUCCESS) return false;
      if (count == 0 || count == 1) {
        auto number = QuickNumber(value);
        if (!number) return false;
        (count == 0 ? level.Price : level.Size) = *number;
      } else if (count == 2) {
        ondemand::json_type type;
        if (value.type().get(type) != simdjson::SUCCESS) return false;
        if (type != ondemand::json_type::number && type != ondemand::json_type::string) {
          return false;
        }
      }
      ++count;
    }
    if (count < 3) return false;
    entries.push_back(level);
  }
  return true;
}

// The asked side of a well-formed book in one lazy pass that skips everything else, or nothing
// for any other body.
std::optional<std::vector<GdaxPriceSize>> QuickSide(const std::string& body,
                                                    std::string_view wanted) {
  if (body.capacity() - body.size() < simdjson::SIMDJSON_PADDING) return std::nullopt;
  ondemand::parser parser;
  ondemand::document document;
  simdjson::padded_string_view json(body.data(), body.size(), body.capacity());
  if (parser.iterate(json).get(document) != simdjson::SUCCESS) return std::nullopt;
  ondemand::object root;
  if (document.get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
  std::vector<GdaxPriceSize> entries;
  for (auto field : root) {
    ondemand::raw_json_string key;
    if (field.key().get(key) != simdjson::SUCCESS) return std::nullopt;
    ondemand::value value;
    if (field.value().get(value) != simdjson::SUCCESS) return std::nullopt;
    if (key.unsafe_is_equal(wanted)) {
      // A side given twice counts once, as the last one.
      entries.clear();
      const auto null = IsNull(value);
      if (!null) return std::nullopt;
      if (*null) continue;
      if (!QuickEntries(value, entries)) return std::nullopt;
    } else if (key.unsafe_is_equal("sequence")) {
      // The full pass checks the sequence's form; so does this one, cheaply.
      ondemand::json_type type;
      if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
      if (type != ondemand::json_type::number && type != ondemand::json_type::string &&
          type != ondemand::json_type::null) {
        return std::nullopt;
      }
      if (type == ondemand::json_type::number) {
        std::int64_t sequence = 0;
        if (value.get_int64().get(sequence) != simdjson::SUCCESS) return std::nullopt;
      } else if (type == ondemand::json_type::string) {
        return std::nullopt;  // rare: the full pass reads an integer inside a string
      }
    } else if (key.unsafe_is_equal("bids") || key.unsafe_is_equal("asks")) {
      // The other side must be a list (or null) of entries; its entries are left unread.
      ondemand::json_type type;
      if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
      if (type != ondemand::json_type::array && type != ondemand::json_type::null) {
        return std::nullopt;
      }
    }
  }
  // Anything after the object is the full pass's to refuse.
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
  return entries;
}

}  // namespace

net::Result<std::vector<GdaxPriceSize>> DecodeBookSide(const std::string& body, GdaxBookSide side) {
  const std::string_view wanted = side == GdaxBookSide::Bids ? "bids" : "asks";
  if (auto quick = QuickSide(body, wanted)) return std::move(*quick);
  // Anything the quick pass does not take, the full decoder judges and names.
  auto book = DecodeBook(body);
  if (!book) return net::Fail(std::move(book.error()));
  std::vector<GdaxPriceSize> entries;
  const auto& chosen = side == GdaxBookSide::Bids ? book->Bids : book->Asks;
  entries.reserve(chosen.size());
  for (const auto& entry : chosen) entries.push_back({entry.Price, entry.Size});
  return entries;
}

net::Result<GdaxBook> DecodeBook(std::string_view body) {
  simdjson::dom::parser parser;
  auto root = net::decode::Parse(parser, body);
  if (!root) return net::Fail(BodyFailure(root.error().message, body));
  auto object = fields::Object(*root, "book");
  if (!object) return net::Fail(BodyFailure(object.error().message, body));
  GdaxBook book;
  for (auto field : *object) {
    const std::string_view key = field.key;
    net::Status status;
    if (key == "sequence") {
      fields::Store(status, fields::LooseInteger(field.value, key), book.Sequence);
    } else if (key == "bids") {
      status = ReadSide(field.value, key, book.Bids);
    } else if (key == "asks") {
      status = ReadSide(field.value, key, book.Asks);
    }
    if (!status) return net::Fail(std::move(status.error()));
  }
  return book;
}

}  // namespace gdax
