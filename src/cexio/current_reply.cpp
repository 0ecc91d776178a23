#include "cexio/current_reply.h"

#include <simdjson.h>

#include <utility>

#include "net/decode.h"

namespace cexio {

namespace {

namespace decode = net::decode;

// The object under "data" of a successful reply, handed to `read`.
template <class T, class Read>
net::Result<T> Data(std::string_view body, Read read) {
  return decode::Reply<T>(body, [&](simdjson::dom::element root, T& record) -> net::Status {
    simdjson::dom::element data;
    if (root["data"].get(data) != simdjson::SUCCESS || data.is_null()) {
      return net::Fail(decode::Missing("reply", "data"));
    }
    return read(data, record);
  });
}

// The text of a string member, "" when absent or not a string.
std::string TextOf(simdjson::dom::object object, std::string_view name) {
  std::string_view text;
  if (object[name].get(text) != simdjson::SUCCESS) return {};
  return std::string(text);
}

// A decimal inside a string, or null, or absent (0); the error names the member.
net::Status Quoted(simdjson::dom::object object, std::string_view name, double& target) {
  simdjson::dom::element value;
  if (object[name].get(value) != simdjson::SUCCESS) return {};
  auto number = decode::QuotedFloat(value, name);
  if (!number) return net::Fail(std::move(number.error()));
  target = *number;
  return {};
}

net::Status ReadPair(simdjson::dom::element element, Pair& pair) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(decode::WrongKind("pair", "an object", element));
  }
  const std::string_view missing = decode::FirstMissing(object, {"base", "quote"});
  if (!missing.empty()) return net::Fail(decode::Missing("pair", missing));
  pair.Symbol1 = TextOf(object, "base");
  pair.Symbol2 = TextOf(object, "quote");
  for (const auto& [name, target] :
       {std::pair{"baseMin", &pair.MinLotSize}, std::pair{"baseMax", &pair.MaxLotSize},
        std::pair{"baseLotSize", &pair.LotSize}, std::pair{"quoteMin", &pair.MinValue},
        std::pair{"minPrice", &pair.MinPrice}, std::pair{"maxPrice", &pair.MaxPrice}}) {
    if (auto status = Quoted(object, name, *target); !status) return status;
  }
  double precision = -1;
  if (object["pricePrecision"].error() == simdjson::SUCCESS) {
    if (auto status = Quoted(object, "pricePrecision", precision); !status) return status;
  }
  pair.PricePrecision = static_cast<int>(precision);
  return {};
}

net::Status ReadEntries(simdjson::dom::element element, std::string_view name,
                        std::vector<BookEntry>& entries) {
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(decode::WrongKind(decode::Member(name), "a list", element));
  }
  for (auto item : items) {
    simdjson::dom::array entry;
    if (item.get(entry) != simdjson::SUCCESS) {
      return net::Fail(decode::WrongKind("book entry", "a list", item));
    }
    if (entry.size() < 2) continue;
    auto price = decode::QuotedFloat(entry.at(0).value_unsafe(), "price");
    if (!price) return net::Fail(std::move(price.error()));
    auto size = decode::QuotedFloat(entry.at(1).value_unsafe(), "amount");
    if (!size) return net::Fail(std::move(size.error()));
    entries.emplace_back(*price, *size);
  }
  return {};
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return text;
}

bool IsFinal(std::string_view status) {
  return status == "FILLED" || status == "CANCELLED" || status == "EXPIRED" || status == "REJECTED";
}

net::Status ReadOrder(simdjson::dom::element element, Order& order) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) {
    return net::Fail(decode::WrongKind("order", "an object", element));
  }
  const std::string_view missing = decode::FirstMissing(object, {"orderId", "side"});
  if (!missing.empty()) return net::Fail(decode::Missing("order", missing));
  // The id is a string in the documented replies; a number is taken as its digits.
  simdjson::dom::element id;
  if (object["orderId"].get(id) != simdjson::SUCCESS)
    return net::Fail(decode::Missing("order", "orderId"));
  if (std::string_view text; id.get(text) == simdjson::SUCCESS) {
    order.Id = std::string(text);
  } else {
    order.Id = simdjson::minify(id);
  }
  order.ClientOrderId = TextOf(object, "clientOrderId");
  order.Type = Lower(TextOf(object, "side"));
  order.Symbol1 = TextOf(object, "currency1");
  order.Symbol2 = TextOf(object, "currency2");
  double executed = 0;
  if (simdjson::dom::element created;
      object["serverCreateTimestamp"].get(created) == simdjson::SUCCESS) {
    auto ms = decode::QuotedInt(created, "serverCreateTimestamp");
    if (!ms) return net::Fail(std::move(ms.error()));
    order.CreatedMs = *ms;
  }
  if (simdjson::dom::element updated;
      object["lastUpdateTimestamp"].get(updated) == simdjson::SUCCESS) {
    // Read only by a look back: a value of another kind is left unread.
    if (auto ms = decode::QuotedInt(updated, "lastUpdateTimestamp")) order.UpdatedMs = *ms;
  }
  if (auto status = Quoted(object, "price", order.Price); !status) return status;
  if (auto status = Quoted(object, "requestedAmountCcy1", order.Amount); !status) return status;
  if (auto status = Quoted(object, "executedAmountCcy1", executed); !status) return status;
  const double left = order.Amount > executed ? order.Amount - executed : 0;
  const std::string status = TextOf(object, "status");
  if (IsFinal(status)) {
    order.Remains = left;
    order.Status = status == "FILLED" ? "d" : executed > 0 ? "cd" : "c";
  } else {
    order.Pending = left;
  }
  return {};
}

}  // namespace

net::Status CheckCurrentReply(long status, std::string_view body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::object object;
  const bool isObject = parser.parse(body.data(), body.size()).get(root) == simdjson::SUCCESS &&
                        root.get(object) == simdjson::SUCCESS;
  if (isObject) {
    simdjson::dom::element error;
    if (object["error"].get(error) == simdjson::SUCCESS) {
      std::string_view text;
      return net::Refused(error.get(text) == simdjson::SUCCESS && !text.empty()
                              ? std::string(text)
                              : std::string("error"));
    }
  }
  // A page that is no JSON (a proxy's, a server's crash) says nothing of the request's fate.
  if (!isObject) return net::Fail(decode::Failure("json: the reply is no JSON object", body));
  if (status != 200) return net::Refused("HTTP " + std::to_string(status));
  if (TextOf(object, "ok") != "ok") {
    return net::Fail(decode::Failure("json: reply: \"ok\" is not \"ok\"", body));
  }
  return {};
}

net::Result<std::vector<Pair>> DecodePairsInfo(std::string_view body) {
  return Data<std::vector<Pair>>(
      body, [](simdjson::dom::element data, std::vector<Pair>& pairs) -> net::Status {
        simdjson::dom::array items;
        if (data.get(items) != simdjson::SUCCESS) {
          return net::Fail(decode::WrongKind(decode::Member("data"), "a list", data));
        }
        for (auto item : items) {
          Pair pair;
          if (auto status = ReadPair(item, pair); !status) return status;
          pairs.push_back(std::move(pair));
        }
        return {};
      });
}

net::Result<std::vector<BookEntry>> DecodeCurrentBookSide(std::string_view body, BookSide side) {
  const std::string_view name = side == BookSide::Asks ? "asks" : "bids";
  return Data<std::vector<BookEntry>>(
      body, [name](simdjson::dom::element data, std::vector<BookEntry>& entries) -> net::Status {
        simdjson::dom::element list;
        if (data[name].get(list) != simdjson::SUCCESS || list.is_null()) {
          return net::Fail(decode::Missing("book", name));
        }
        return ReadEntries(list, name, entries);
      });
}

net::Result<Ticker> DecodeCurrentTicker(std::string_view body, std::string_view pair) {
  return Data<Ticker>(body, [pair](simdjson::dom::element data, Ticker& ticker) -> net::Status {
    simdjson::dom::object object;
    if (data[pair].get(object) != simdjson::SUCCESS) {
      return net::Fail(decode::Missing("ticker", pair));
    }
    const std::string_view missing = decode::FirstMissing(object, {"last", "high"});
    if (!missing.empty()) return net::Fail(decode::Missing("ticker", missing));
    for (const auto& [name, target] :
         {std::pair{"last", &ticker.Last}, std::pair{"high", &ticker.High},
          std::pair{"low", &ticker.Low}, std::pair{"volume", &ticker.Volume},
          std::pair{"volume30d", &ticker.Volume30d}, std::pair{"bestBid", &ticker.Bid},
          std::pair{"bestAsk", &ticker.Ask}}) {
      if (auto status = Quoted(object, name, *target); !status) return status;
    }
    return {};
  });
}

net::Result<Orders> DecodeCurrentOrders(std::string_view body) {
  return Data<Orders>(body, [](simdjson::dom::element data, Orders& orders) -> net::Status {
    simdjson::dom::array items;
    if (data.get(items) != simdjson::SUCCESS) {
      return net::Fail(decode::WrongKind(decode::Member("data"), "a list", data));
    }
    for (auto item : items) {
      Order order;
      if (auto status = ReadOrder(item, order); !status) return status;
      orders.push_back(std::move(order));
    }
    return {};
  });
}

net::Result<Order> DecodeNewOrder(std::string_view body) {
  std::string rejected;
  auto placed = Data<Order>(body, [&](simdjson::dom::element data, Order& order) -> net::Status {
    simdjson::dom::object object;
    if (data.get(object) == simdjson::SUCCESS && TextOf(object, "status") == "REJECTED") {
      rejected = TextOf(object, "rejectReason");
      if (rejected.empty()) {
        simdjson::dom::element code;
        rejected = "rejected";
        if (object["rejectCode"].get(code) == simdjson::SUCCESS) {
          rejected += " (" + std::string(simdjson::minify(code)) + ")";
        }
      }
      return {};
    }
    return ReadOrder(data, order);
  });
  if (!rejected.empty()) return net::Refused(rejected);
  return placed;
}

}  // namespace cexio
