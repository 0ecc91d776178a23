#include "bitstamp/book.h"

#include <optional>
#include <utility>

#include "bitstamp/reply.h"
#include "net/decode.h"

namespace bitstamp {

namespace {

// The decimal that one element of an entry spells; null reads as 0.
net::Result<double> ReadElement(simdjson::dom::element element, std::string_view side) {
  if (element.is_null()) return 0.0;
  if (!element.is_string()) {
    return net::Fail(
        net::decode::WrongKind(net::decode::Member(side) + " entry item", "a string", element));
  }
  return net::decode::ReadDecimal(element.get_string().value_unsafe());
}

net::Status ReadSide(simdjson::dom::element element, std::string_view side,
                     std::vector<BookEntry>& entries) {
  entries.clear();
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind(net::decode::Member(side), "a list", element));
  }
  entries.reserve(items.size());
  for (auto item : items) {
    if (item.is_null()) continue;  // an empty entry, like [] below
    simdjson::dom::array pair;
    if (item.get(pair) != simdjson::SUCCESS) {
      return net::Fail(
          net::decode::WrongKind(net::decode::Member(side) + " entry", "a list", item));
    }
    // A short entry has no price and size to give; it is left out rather than read past.
    if (pair.size() < 2) continue;
    auto price = ReadElement(pair.at(0).value_unsafe(), side);
    if (!price) return net::Fail(std::move(price.error()));
    auto size = ReadElement(pair.at(1).value_unsafe(), side);
    if (!size) return net::Fail(std::move(size.error()));
    entries.emplace_back(*price, *size);
  }
  return {};
}

// A book with both of its sides. One without a side is refused rather than shown as a side with
// no orders.
net::Status ReadOrderBook(simdjson::dom::element element, OrderBook& book) {
  if (element.is_null()) return net::Fail(net::decode::Missing("order book", "bids"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("order book", "an object", element));
  }
  for (auto field : object) {
    net::Status status;
    if (field.key == "bids") status = ReadSide(field.value, "bids", book.Bids);
    if (field.key == "asks") status = ReadSide(field.value, "asks", book.Asks);
    if (!status) return status;
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"bids", "asks"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("order book", missing));
  return {};
}

// The asked side of a book and the other side's presence, with the errors of ReadOrderBook.
net::Status ReadBookSide(simdjson::dom::element element, std::string_view wanted,
                         std::vector<BookEntry>& entries) {
  if (element.is_null()) return net::Fail(net::decode::Missing("order book", "bids"));
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(net::decode::WrongKind("order book", "an object", element));
  }
  for (auto field : object) {
    if (field.key != wanted) continue;
    if (auto status = ReadSide(field.value, wanted, entries); !status) return status;
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"bids", "asks"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("order book", missing));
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

// One element of an entry in the quick pass: a string without escapes, or null; nothing for
// anything else, which the full pass then judges. The string is read where it lies in the body.
std::optional<double> QuickElement(ondemand::value element) {
  const auto null = IsNull(element);
  if (!null) return std::nullopt;
  if (*null) return 0.0;
  simdjson::ondemand::raw_json_string raw;
  if (element.get_raw_json_string().get(raw) != simdjson::SUCCESS) return std::nullopt;
  const char* begin = reinterpret_cast<const char*>(raw.raw());
  const char* end = begin;
  while (*end != '"' && *end != '\\') ++end;  // the body is valid JSON: a quote ends it
  if (*end == '\\') return std::nullopt;
  return net::decode::ReadDecimal(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// The entries of one side, as ReadSide reads them; false on anything it might refuse.
bool QuickEntries(ondemand::value side, std::vector<BookEntry>& entries) {
  entries.clear();
  ondemand::array items;
  if (side.get_array().get(items) != simdjson::SUCCESS) return false;
  for (auto item : items) {
    ondemand::value entry;
    if (item.get(entry) != simdjson::SUCCESS) return false;
    const auto null = IsNull(entry);
    if (!null) return false;
    if (*null) continue;
    ondemand::array pair;
    if (entry.get_array().get(pair) != simdjson::SUCCESS) return false;
    double numbers[2] = {0, 0};
    std::size_t count = 0;
    for (auto element : pair) {
      ondemand::value value;
      if (element.get(value) != simdjson::SUCCESS) return false;
      if (count >= 2) continue;  // elements beyond the second are ignored
      auto number = QuickElement(value);
      if (!number) return false;
      numbers[count++] = *number;
    }
    if (count < 2) continue;  // a short entry is left out
    entries.emplace_back(numbers[0], numbers[1]);
  }
  return true;
}

// The asked side of a plain book (an object with both sides, no "reason") in one lazy pass
// that skips the other side, or nothing for any other body.
std::optional<std::vector<BookEntry>> QuickSide(const std::string& body, std::string_view wanted,
                                                std::string_view other) {
  if (body.capacity() - body.size() < simdjson::SIMDJSON_PADDING) return std::nullopt;
  ondemand::parser parser;
  ondemand::document document;
  simdjson::padded_string_view json(body.data(), body.size(), body.capacity());
  if (parser.iterate(json).get(document) != simdjson::SUCCESS) return std::nullopt;
  ondemand::object root;
  if (document.get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
  std::vector<BookEntry> entries;
  bool haveWanted = false, haveOther = false;
  for (auto field : root) {
    simdjson::ondemand::raw_json_string key;
    if (field.key().get(key) != simdjson::SUCCESS) return std::nullopt;
    ondemand::value value;
    if (field.value().get(value) != simdjson::SUCCESS) return std::nullopt;
    if (key.unsafe_is_equal("reason")) return std::nullopt;
    if (key.unsafe_is_equal(wanted)) {
      if (IsNull(value).value_or(true)) return std::nullopt;
      if (!QuickEntries(value, entries)) return std::nullopt;
      haveWanted = true;
    } else if (key.unsafe_is_equal(other)) {
      if (IsNull(value).value_or(true)) return std::nullopt;
      haveOther = true;
    }
  }
  if (!haveWanted || !haveOther) return std::nullopt;
  // Anything after the object is the full pass's to refuse.
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
  return entries;
}

}  // namespace

net::Result<OrderBook> DecodeOrderBook(std::string_view body) {
  return net::decode::Reply<OrderBook>(body, ReadOrderBook);
}

net::Result<std::vector<BookEntry>> DecodeBookSide(const std::string& body, BookSide side) {
  const std::string_view wanted = side == BookSide::Bids ? "bids" : "asks";
  if (auto quick = QuickSide(body, wanted, side == BookSide::Bids ? "asks" : "bids")) {
    return std::move(*quick);
  }
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  const bool padded = body.capacity() - body.size() >= simdjson::SIMDJSON_PADDING;
  simdjson::dom::object object;
  // A body that is not a JSON object, or an error reply, is rare: the full decoders say what
  // is wrong with it.
  if (parser.parse(body.data(), body.size(), !padded).get(root) != simdjson::SUCCESS ||
      (root.get(object) == simdjson::SUCCESS && object["reason"].error() == simdjson::SUCCESS)) {
    if (auto status = CheckReply(body); !status) return net::Fail(std::move(status.error()));
    auto book = DecodeOrderBook(body);
    if (!book) return net::Fail(std::move(book.error()));
    return std::move(side == BookSide::Bids ? book->Bids : book->Asks);
  }
  std::vector<BookEntry> entries;
  if (auto status = ReadBookSide(root, side == BookSide::Bids ? "bids" : "asks", entries);
      !status) {
    return net::Fail(net::decode::Failure(status.error().message, body));
  }
  return entries;
}

}  // namespace bitstamp
