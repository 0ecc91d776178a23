// Reading the exchanges' replies with simdjson, shared by every wire client. Exchanges write
// many numbers inside JSON strings ("price": "7000.00"); these helpers read such members strictly,
// so that a reply of another shape fails with a message that names the member at fault. The
// members a record cannot do without (an order's id, type, price and amount, say) must be there
// and not null; other members that are absent or null keep their zero value; unknown members are
// ignored.
#pragma once

#include <simdjson.h>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "net/result.h"

namespace net::decode {

// A whole reply document, or "json: " and simdjson's description of the fault. `capacity` is
// the size of the buffer that holds `body`, when known.
net::Result<simdjson::dom::element> Parse(simdjson::dom::parser& parser, std::string_view body,
                                          std::size_t capacity = 0);

// The same for a body held in a string, such as a reply of the HTTP layer, which leaves room
// for simdjson's padding: parsed where it lies, without a copy.
template <class Body>
requires std::same_as<Body, std::string> net::Result<simdjson::dom::element> Parse(
    simdjson::dom::parser& parser, const Body& body) {
  return Parse(parser, std::string_view(body), body.capacity());
}

// The error of a reply that does not decode: the decoder's message, ": " and the whole body.
net::Error Failure(std::string_view message, std::string_view body);

// Parses `body` and fills a T from its root with `read(root, record) -> net::Status`; every error
// is Failure(message, body).
template <class T, class Read>
net::Result<T> Reply(std::string_view body, Read read) {
  simdjson::dom::parser parser;
  auto root = Parse(parser, body);
  if (!root) return net::Fail(Failure(root.error().message, body));
  T record;
  if (auto status = read(*root, record); !status) {
    return net::Fail(Failure(status.error().message, body));
  }
  return record;
}

// "a string", "a number", "a list", ... for messages.
std::string_view KindName(simdjson::dom::element value);

// The message for a value of the wrong kind: "json: <subject>: want <want>, got <kind>", where a
// string that was got is shown in quotes.
std::string WrongKind(std::string_view subject, std::string_view want, simdjson::dom::element got);

// The first of `names` that `object` lacks or holds as null (a later duplicate member counting,
// as in a map); nothing when it has them all.
std::string_view FirstMissing(simdjson::dom::object object,
                              std::initializer_list<std::string_view> names);

// The message for a member that a record cannot do without: "json: <record>: "<name>" is
// missing".
std::string Missing(std::string_view record, std::string_view name);

// A member's name in quotes, as subjects of messages show it.
std::string Member(std::string_view name);

// A string value; null reads as "". `name` is the member named in the message.
net::Result<std::string> Text(simdjson::dom::element value, std::string_view name);

// A decimal number written inside a string ("7000.00"); null reads as 0. The text must be a JSON
// number within the range of a double.
net::Result<double> QuotedFloat(simdjson::dom::element value, std::string_view name);

// An integer written inside a string ("0"); null reads as 0.
net::Result<std::int64_t> QuotedInt(simdjson::dom::element value, std::string_view name);

// A plain JSON number; null reads as 0. A number inside a string is refused.
net::Result<double> Float(simdjson::dom::element value, std::string_view name);

// A plain JSON integer; null reads as 0. A fraction, a number inside a string or a value beyond
// 64 bits is refused.
net::Result<std::int64_t> Int(simdjson::dom::element value, std::string_view name);

// The one rule for lenient decimal text, wherever a number may come as loose text: an optional
// sign, digits, fraction and exponent, or inf, infinity and nan in any case; a value below the
// smallest double reads as its nearest double; 0 for anything else ("nan(...)", hexadecimal
// digits, two signs) and for values beyond the range of a double.
double ReadDecimal(std::string_view text);

// Replaces `list` with the records of `element`, each read with `read(item, record) ->
// net::Status`; `name` names the list in the message for a value that is no list. Null reads as
// none. The first failed item is the error.
template <class List, class Read>
net::Status ListOf(simdjson::dom::element element, std::string_view name, List& list, Read read) {
  list.clear();
  if (element.is_null()) return {};
  simdjson::dom::array items;
  if (element.get(items) != simdjson::SUCCESS) {
    return net::Fail(WrongKind(name, "a list", element));
  }
  list.reserve(items.size());
  for (auto item : items) {
    typename List::value_type record;
    if (auto status = read(item, record); !status) return status;
    list.push_back(std::move(record));
  }
  return {};
}

// Moves a read value into its field, or keeps the first error in `status`.
template <class T, class Field>
void Store(net::Status& status, net::Result<T> result, Field& target) {
  if (!status) return;
  if (result) {
    target = std::move(*result);
  } else {
    status = net::Fail(std::move(result.error()));
  }
}

}  // namespace net::decode
