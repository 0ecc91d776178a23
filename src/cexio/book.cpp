#include "cexio/book.h"

#include <utility>

#include "cexio/book_reader.h"
#include "cexio/reply.h"
#include "net/decode.h"

namespace cexio {

namespace {

// One number of an entry; null reads as 0.
net::Result<double> ReadElement(simdjson::dom::element element, std::string_view side) {
  if (element.is_null()) return 0.0;
  double number = 0;
  if (!element.is_number() || element.get_double().get(number) != simdjson::SUCCESS) {
    return net::Fail(
        net::decode::WrongKind(net::decode::Member(side) + " entry item", "a number", element));
  }
  return number;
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
    const std::string_view key = field.key;
    net::Status status;
    if (key == "bids") {
      status = ReadSide(field.value, key, book.Bids);
    } else if (key == "asks") {
      status = ReadSide(field.value, key, book.Asks);
    } else if (key == "timestamp") {
      net::decode::Store(status, net::decode::Int(field.value, key), book.Timestamp);
    } else if (key == "pair") {
      net::decode::Store(status, net::decode::Text(field.value, key), book.Pair);
    } else if (key == "id") {
      net::decode::Store(status, net::decode::Int(field.value, key), book.Id);
    } else if (key == "sell_total") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), book.SellTotal);
    } else if (key == "buy_total") {
      net::decode::Store(status, net::decode::QuotedFloat(field.value, key), book.BuyTotal);
    }
    if (!status) return status;
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"bids", "asks"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("order book", missing));
  return {};
}

// The asked side of a book and the other side's presence, with the errors of ReadOrderBook.
net::Status ReadBookSide(simdjson::dom::object object, std::string_view wanted,
                         std::vector<BookEntry>& entries) {
  for (auto field : object) {
    if (field.key != wanted) continue;
    if (auto status = ReadSide(field.value, wanted, entries); !status) return status;
  }
  const std::string_view missing = net::decode::FirstMissing(object, {"bids", "asks"});
  if (!missing.empty()) return net::Fail(net::decode::Missing("order book", missing));
  return {};
}

}  // namespace

net::Result<OrderBook> DecodeOrderBook(std::string_view body) {
  return net::decode::Reply<OrderBook>(body, ReadOrderBook);
}

net::Result<std::vector<BookEntry>> DecodeBookSide(std::string_view body, BookSide side) {
  BookSideReader reader(side);
  reader.Write(body);
  return reader.Finish(body, true);
}

net::Result<std::vector<BookEntry>> CheckedBookSide(std::string_view body, BookSide side) {
  simdjson::dom::parser parser;
  auto root = net::decode::Parse(parser, body);
  simdjson::dom::object object;
  // A body that is not a JSON object, or an error reply, is rare: the full decoders say what
  // is wrong with it.
  if (!root || root->get(object) != simdjson::SUCCESS ||
      object["error"].error() == simdjson::SUCCESS) {
    if (auto status = CheckReply(body); !status) return net::Fail(std::move(status.error()));
    auto book = DecodeOrderBook(body);
    if (!book) return net::Fail(std::move(book.error()));
    return std::move(side == BookSide::Bids ? book->Bids : book->Asks);
  }
  std::vector<BookEntry> entries;
  if (auto status = ReadBookSide(object, side == BookSide::Bids ? "bids" : "asks", entries);
      !status) {
    return net::Fail(net::decode::Failure(status.error().message, body));
  }
  return entries;
}

}  // namespace cexio
