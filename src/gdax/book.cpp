#include "gdax/book.h"

#include "gdax/book_reader.h"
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

}  // namespace

net::Result<std::vector<GdaxPriceSize>> DecodeBookSide(std::string_view body, GdaxBookSide side) {
  BookSideReader reader(side);
  reader.Write(body);
  return reader.Finish(body, true);
}

net::Result<std::vector<GdaxPriceSize>> CheckedBookSide(std::string_view body, GdaxBookSide side) {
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
      net::decode::Store(status, fields::LooseInteger(field.value, key), book.Sequence);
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
