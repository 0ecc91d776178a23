#include "bitstamp/transaction.h"

#include <algorithm>
#include <cmath>

#include "bitstamp/product.h"
#include "empty/conv.h"
#include "net/decode.h"
#include "net/json_writer.h"

namespace bitstamp {

namespace {

const net::json::Value& Member(const net::json::Value& value, std::string_view name) {
  static const net::json::Value null;
  const net::json::Value* member = value.Find(name);
  return member == nullptr ? null : *member;
}

// The first market of the table whose "<base>_<quote>" member is not empty.
const bitstamp::Market* FindMarket(const net::json::Value& value) {
  for (const auto& market : GetMarkets()) {
    if (!empty::AsString(Member(value, market.Base + "_" + market.Quote)).empty()) return &market;
  }
  return nullptr;
}

// Objects as a map holds them: members in ascending order of name, and of members that share a
// name only the last. Applied all the way down, so that look-ups and encoding agree.
void Normalize(net::json::Value& value) {
  if (auto* array = std::get_if<net::json::Array>(&value.data)) {
    for (auto& item : *array) Normalize(item);
    return;
  }
  auto* object = std::get_if<net::json::Object>(&value.data);
  if (object == nullptr) return;
  std::stable_sort(object->begin(), object->end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  net::json::Object unique;
  for (auto& member : *object) {
    if (!unique.empty() && unique.back().first == member.first) unique.pop_back();
    unique.push_back(std::move(member));
  }
  for (auto& member : unique) Normalize(member.second);
  *object = std::move(unique);
}

// The `digits` decimal digits of `text` from position `at`, as a number; -1 when they are not.
int Digits(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return -1;
  int number = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// "a list", "an object", ... for messages.
std::string_view KindOf(const net::json::Value& value) {
  constexpr std::string_view kinds[] = {"null",     "a boolean", "a number", "a number",
                                        "a number", "a string",  "a list",   "an object"};
  return kinds[value.data.index()];
}

}  // namespace

std::string Transaction::OrderId() const {
  return empty::AsString(Member(value_, "order_id"));
}

std::optional<std::uint64_t> Transaction::Id() const {
  // Bitstamp sends it as a JSON number; a number inside a string reads the same.
  const std::string text = empty::AsString(Member(value_, "id"));
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return id;
}

std::string Transaction::Market() const {
  const bitstamp::Market* market = FindMarket(value_);
  return market == nullptr ? std::string() : market->Name;
}

double Transaction::Price() const {
  const bitstamp::Market* market = FindMarket(value_);
  if (market == nullptr) return 0;
  return empty::AsFloat64(Member(value_, market->Base + "_" + market->Quote));
}

double Transaction::Amount() const {
  const bitstamp::Market* market = FindMarket(value_);
  if (market == nullptr) return 0;
  return std::fabs(empty::AsFloat64(Member(value_, market->Base)));
}

std::string Transaction::Side() const {
  for (const auto& market : GetMarkets()) {
    if (empty::AsString(Member(value_, market.Base + "_" + market.Quote)).empty()) continue;
    const double quote = empty::AsFloat64(Member(value_, market.Quote));
    if (quote < 0) return "buy";
    if (quote > 0) return "sell";
  }
  return "";
}

std::chrono::system_clock::time_point Transaction::DateTime() const {
  std::chrono::system_clock::time_point when{};
  const net::json::Value& member = Member(value_, "datetime");
  if (member.IsNull() || !ParseDateTime(empty::AsString(member), when)) return {};
  return when;
}

bool ParseDateTime(std::string_view text, std::chrono::system_clock::time_point& out) {
  using namespace std::chrono;
  // "2006-01-02 15:04:05": every field has a fixed width, so the separators sit at fixed places.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
  const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
    return false;
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return false;
  // The clock counts nanoseconds in 64 bits: the years 1678 to 2261.
  if (y < 1678 || y > 2261) return false;
  // The fraction: a point (or comma) and digits; digits beyond nanoseconds are cut off.
  nanoseconds fraction{0};
  std::string_view rest = text.substr(19);
  if (!rest.empty()) {
    if ((rest[0] != '.' && rest[0] != ',') || rest.size() < 2) return false;
    std::int64_t scale = 100'000'000;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      fraction += nanoseconds{(rest[i] - '0') * scale};
      scale /= 10;
    }
  }
  out = time_point_cast<system_clock::duration>(sys_days{date} + hours{h} + minutes{mi} +
                                                seconds{s} + fraction);
  return true;
}

int Transactions::IndexByOrderId(std::string_view id) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].OrderId() == id) return static_cast<int>(i);
  }
  return -1;
}

net::Result<Transactions> DecodeTransactions(std::string_view body) {
  auto root = net::json::Parse(body);
  if (!root) return net::Fail(net::decode::Failure(root.error().message, body));
  Transactions transactions;
  if (root->IsNull()) return transactions;
  auto* items = std::get_if<net::json::Array>(&root->data);
  if (items == nullptr) {
    return net::Fail(net::decode::Failure(
        "json: transactions: want a list, got " + std::string(KindOf(*root)), body));
  }
  transactions.reserve(items->size());
  for (auto& item : *items) {
    if (!item.IsNull() && item.AsObject() == nullptr) {
      return net::Fail(net::decode::Failure(
          "json: transaction: want an object, got " + std::string(KindOf(item)), body));
    }
    Normalize(item);
    transactions.emplace_back(std::move(item));
  }
  return transactions;
}

net::Result<std::string> EncodeTransaction(const Transaction& transaction) {
  return net::json::Encode(transaction.Value());
}

}  // namespace bitstamp
