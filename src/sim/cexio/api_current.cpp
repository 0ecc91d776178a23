/*
 * Answers today's CEX.IO Spot Trading requests from a simulated venue with one demo account.
 * Handle passes a request to Route, which checks path, method, content type and JSON, turns the
 * body into a Call of plain texts and, for a private action, checks the signature and then the
 * request limit before the action runs. The actions read and change the orders in venue_. NewOrder
 * alone writes tags_ and byClientOrderId_, after the venue has taken an order; later calls use
 * them to find that order by the client's id and to write that id back.
 */
#include "sim/cexio/api_current.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>

#include "sim/cexio/aggr_check.h"
#include "sim/cexio/api.h"
#include "sim/cexio/replies.h"

namespace sim {

namespace {

// Route matches this prefix and Exports hands it out, so a change here moves the served paths and
// the exported address together.
constexpr std::string_view kApiBase = "/api/spot/";
constexpr char kExchange[] = "CEX.IO";
// The LL makes the whole product 64-bit: 31,536,000,000 does not fit in 32 bits.
constexpr std::int64_t kYearMs = 365LL * 24 * 60 * 60 * 1000;
// How far an order's own timestamp may be from the simulator's clock, in either direction.
constexpr std::int64_t kOrderWindowMs = 30'000;
// Both the upper bound of "pageSize" and its default; only the archived listing is cut into pages.
constexpr std::size_t kLargestPage = 1000;
// The code CEX.IO's rejected orders carry in its documented example.
constexpr int kRejectCode = 405;

// Route lets through only the names listed here. Public answers whatever is neither pairs info nor
// ticker as an order book, so a name added here needs its own branch there.
bool IsPublic(std::string_view action) {
  return action == "get_pairs_info" || action == "get_ticker" || action == "get_order_book";
}

// The same holds for Private, where the last case, get_my_orders, is reached without a test of the
// name.
bool IsPrivate(std::string_view action) {
  return action == "do_my_new_order" || action == "get_my_orders" ||
         action == "do_cancel_my_order";
}

// Wall-clock time, because it is compared with the timestamps that clients send.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The part below a millisecond is dropped, so an order created at 1000.7 ms still lies within a
// window ending at 1000.
std::int64_t Ms(Time time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A whole number written as JSON or inside a string; nothing for anything else.
std::optional<std::int64_t> Integer(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text: "12a" and "1.5" stop early and give nothing, as
  // does a value too large for 64 bits.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A positive finite decimal number; nothing for anything else.
std::optional<double> PositiveDecimal(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan". NaN would pass the test against zero, since each
  // comparison with it is false, so isfinite is needed as well.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The pair a "BTC-EUR" text names; null when CEX.IO trades no such pair.
const cexio::PairLimits* PairNamed(const std::string& name) {
  // The split is at the first hyphen, so "BTC-EUR" gives "BTC" and "EUR"; text without a hyphen
  // names no pair.
  const std::size_t hyphen = name.find('-');
  if (hyphen == std::string::npos) return nullptr;
  return cexio::FindPair(name.substr(0, hyphen), name.substr(hyphen + 1));
}

// Turns the venue's refusal into the reason shown in a rejected order. With no default case, a
// compiler that warns about unhandled enum values points out a Refusal added later.
std::string RejectReason(Refusal refusal, const cexio::PairLimits& pair) {
  switch (refusal) {
    case Refusal::unknownMarket:
      return "Unknown pair";
    case Refusal::badAmount:
      return "Invalid amount";
    case Refusal::belowMinimum:
      return "Minimum order amount is " + cexio::Shortest(pair.terms.minAmount) + " " +
             pair.terms.base;
    case Refusal::badPrice:
      return "Invalid price";
    case Refusal::insufficientFunds:
      return "Insufficient funds";
    case Refusal::unknownOrder:
    case Refusal::notOpen:
      break;
  }
  return "Order not found";
}

}  // namespace

// A missing member and an empty string both come back as ""; callers that must tell them apart ask
// Has first.
std::string CexioCurrentApi::Call::Value(const std::string& name) const {
  const auto found = members.find(name);
  return found == members.end() ? std::string() : found->second;
}

// The venue gets only each pair's terms. The price range, largest lot and least total stay in
// PairLimits, which is why NewOrder checks those itself.
CexioCurrentApi::CexioCurrentApi(Context& context)
    : context_(context),
      venue_(
          kExchange,
          [] {
            std::vector<MarketTerms> markets;
            for (const auto& pair : cexio::Pairs()) markets.push_back(pair.terms);
            return markets;
          }(),
          cexio::OpeningBalances(), context.venue, Clock::now()) {}

std::vector<std::pair<std::string, std::string>> CexioCurrentApi::Exports(
    const std::string& httpBase) const {
  return {{"DIPHARVESTER_CEXIO_REST", httpBase + std::string(kApiBase)}};
}

std::vector<std::pair<std::string, std::string>> CexioCurrentApi::Credentials() const {
  // Today's CEX.IO knows the user by the key, and takes API orders for a sub-account only.
  return {{"API key", cexio::kDemoKey},
          {"API secret", cexio::kDemoSecret},
          {"CEX.IO sub-account", cexio::kDemoSubAccount}};
}

Response CexioCurrentApi::Handle(const Request& request) {
  try {
    return Route(request);
  } catch (const std::exception& error) {
    // Nothing here should throw; should it still, the web server in front answers for it.
    context_.log.Write(
        kExchange, "rejected",
        {{"path", request.Path()}, {"reason", std::string("internal: ") + error.what()}});
    return Response::HtmlPage(500);
  }
}

Response CexioCurrentApi::Route(const Request& request) {
  const std::string path = request.Path();
  // "/api/spot/rest/get_my_orders" leaves "rest/get_my_orders", then route "rest" and action
  // "get_my_orders". A further slash stays in the action, which then matches no known name.
  const std::string below =
      path.starts_with(kApiBase) ? path.substr(kApiBase.size()) : std::string();
  const std::size_t slash = below.find('/');
  const std::string route = slash == std::string::npos ? "" : below.substr(0, slash);
  Call call;
  call.action = slash == std::string::npos ? "" : below.substr(slash + 1);
  const bool isPublic = route == "rest-public" && IsPublic(call.action);
  // Route and action have to agree: a private action under "rest-public" ends here with a 404 and
  // cannot get past the signature check that way.
  if (!isPublic && !(route == "rest" && IsPrivate(call.action))) {
    context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", "unknown path"}});
    return Response::Json(cexio::ErrorReply("Not Found"), 404);
  }
  if (request.method != "POST") return Rejected(call.action, "Bad Request: POST expected", 400);
  const std::string type = request.Header("Content-Type");
  // Parameters after the semicolon are ignored, so "application/json; charset=utf-8" passes.
  if (type.substr(0, type.find(';')) != "application/json") {
    return Rejected(call.action, "Bad Request: JSON expected", 400);
  }
  // The parser owns the memory that the object and its strings point into, so it has to outlive
  // the loop below; call.members keeps copies.
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(request.body).get(object) != simdjson::SUCCESS) {
    return Rejected(call.action, "Bad Request: the body is no JSON object", 400);
  }
  for (auto field : object) {
    // A string gives its text and another value its compact JSON, so 0.5 and "0.5" both become
    // 0.5, and true and "true" read the same later on. If a key is repeated, the last one stays.
    std::string_view text;
    call.members[std::string(field.key)] = field.value.get(text) == simdjson::SUCCESS
                                               ? std::string(text)
                                               : simdjson::minify(field.value);
  }
  if (isPublic) return Public(call);
  // HTTP header names are case-insensitive. A header that is absent gives nothing, which keeps it
  // distinct from one that is empty.
  const auto header = [&](std::string_view name) -> std::optional<std::string> {
    for (const auto& [key, value] : request.headers) {
      // Comparing the sizes first keeps std::equal, which is given no end for the second range,
      // from reading past the name.
      if (key.size() == name.size() &&
          std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            // tolower is undefined for negative values other than EOF, and a plain char may be
            // negative, hence the casts.
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          })) {
        return value;
      }
    }
    return std::nullopt;
  };
  const cexio::AggrHeaders headers{header("X-AGGR-KEY"), header("X-AGGR-TIMESTAMP"),
                                   header("X-AGGR-SIGNATURE")};
  // The check gets the body as received, not the parsed members: writing the JSON out again could
  // change its bytes and so the signature. The time is passed in seconds.
  if (auto failure = cexio::CheckAggr(headers, call.action, request.body, cexio::kDemoKey,
                                      cexio::kDemoSecret, NowMs() / 1000)) {
    return Rejected(call.action, *failure, 401);
  }
  // Counted only after the signature check, so public requests and badly signed ones use up none
  // of the account's limit.
  if (OverLimit()) return Refused(call.action, "API rate limit reached", 429);
  return Private(call);
}

Response CexioCurrentApi::Public(const Call& call) {
  if (call.action == "get_pairs_info") {
    return Response::Json(cexio::OkReply(cexio::PairsInfoData(cexio::Pairs())));
  }
  std::string name = call.Value("pair");
  if (call.action == "get_ticker") {
    // ["BTC-EUR"]: the stand-in answers for one pair.
    const std::string pairs = call.Value("pairs");
    // The member arrives as compact JSON: ["BTC-EUR"] has 11 characters, and taking 7 from
    // position 2 leaves BTC-EUR. Text of another form gives an empty name, which is refused below
    // as an unknown pair.
    name = pairs.size() > 4 && pairs.starts_with("[\"") && pairs.ends_with("\"]")
               ? pairs.substr(2, pairs.size() - 4)
               : std::string();
  }
  const cexio::PairLimits* pair = PairNamed(name);
  if (pair == nullptr) return Refused(call.action, "Unknown pair");
  const std::string key = pair->terms.Key();
  if (call.action == "get_ticker") {
    return Response::Json(
        cexio::OkReply(cexio::CurrentTickerData(pair->terms, venue_.TickerOf(key))));
  }
  return Response::Json(cexio::OkReply(cexio::CurrentBookData(
      pair->terms, venue_.Book(key, Side::buy, 200), venue_.Book(key, Side::sell, 200),
      venue_.Now())));
}

Response CexioCurrentApi::Private(const Call& call) {
  if (call.action == "do_my_new_order") return NewOrder(call);
  if (call.action == "do_cancel_my_order") return CancelOrder(call);
  return MyOrders(call);
}

// Failures found before the reject lambda get an error reply; those found after it come back as a
// rejected order. Nothing is stored until the venue takes the order, so the clientOrderId of a
// failed attempt can be used again.
Response CexioCurrentApi::NewOrder(const Call& call) {
  const std::string accountId = call.Value("accountId");
  if (accountId.empty()) {
    return Refused(call.action, "API orders from Main account are not allowed");
  }
  if (accountId != cexio::kDemoSubAccount) return Refused(call.action, "Unknown account");
  // The reply names the first missing member in this order: without both "price" and "timestamp",
  // the reason is "Bad Request: price".
  for (const char* name : {"clientOrderId", "currency1", "currency2", "side", "orderType",
                           "timeInForce", "amountCcy1", "price", "timestamp"}) {
    if (!call.Has(name)) return Rejected(call.action, std::string("Bad Request: ") + name, 400);
  }
  const auto timestamp = Integer(call.Value("timestamp"));
  // An order exactly 30,000 ms early or late still passes; one at 30,001 does not.
  if (!timestamp || std::llabs(*timestamp - NowMs()) > kOrderWindowMs) {
    return Rejected(call.action, "Bad Request: timestamp", 400);
  }
  const std::string clientOrderId = call.Value("clientOrderId");
  // Entries are not removed when an order closes, so a clientOrderId stays taken for as long as
  // this object lives.
  if (byClientOrderId_.contains(clientOrderId)) {
    return Refused(call.action, "Duplicate clientOrderId");
  }
  const std::string side = call.Value("side");
  if ((side != "BUY" && side != "SELL") || call.Value("orderType") != "Limit") {
    return Rejected(call.action, "Bad Request: side or orderType", 400);
  }
  const cexio::OrderTags tags{clientOrderId, accountId};
  const std::string currency1 = call.Value("currency1");
  const std::string currency2 = call.Value("currency2");
  const auto reject = [&](const std::string& reason) {
    context_.log.Write(kExchange, "refused", {{"path", call.action}, {"reason", reason}});
    return Response::Json(cexio::OkReply(
        cexio::RejectedOrderJson(tags, currency1, currency2, side, kRejectCode, reason)));
  };
  const cexio::PairLimits* pair = cexio::FindPair(currency1, currency2);
  if (pair == nullptr) return reject("Unknown pair");
  const auto amount = PositiveDecimal(call.Value("amountCcy1"));
  if (!amount) return reject("Invalid amount");
  const auto price = PositiveDecimal(call.Value("price"));
  if (!price) return reject("Invalid price");
  if (*price < pair->minPrice || *price > pair->maxPrice) {
    return reject("Price must be between " + cexio::Shortest(pair->minPrice) + " and " +
                  cexio::Shortest(pair->maxPrice) + " " + pair->terms.quote);
  }
  if (*amount > pair->maxLotSize) {
    return reject("Maximum order amount is " + cexio::Shortest(pair->maxLotSize) + " " +
                  pair->terms.base);
  }
  // An amount under the pair's minimum skips this test and goes on to the venue, so that the
  // answer is about the amount and not the total. With a least total of 10, for example, 0.5 at a
  // price of 16 makes 8 and is rejected here.
  if (*amount >= pair->terms.minAmount && *amount * *price < pair->minLotSizeS2) {
    return reject("Minimum order total is " + cexio::Shortest(pair->minLotSizeS2) + " " +
                  pair->terms.quote);
  }
  auto order = venue_.Place(pair->terms.Key(), side == "BUY" ? Side::buy : Side::sell, *price,
                            *amount);
  if (!order) return reject(RejectReason(order.error(), *pair));
  // Stored before the reply is built, because OrderJson looks the tags up by the venue's id;
  // otherwise the reply would carry a made-up "web-" id.
  tags_[order->id] = tags;
  byClientOrderId_[clientOrderId] = order->id;
  return Response::Json(cexio::OkReply(OrderJson(*order)));
}

Response CexioCurrentApi::MyOrders(const Call& call) {
  std::vector<Order> listed;
  if (call.Has("orderId") || call.Has("clientOrderId")) {
    // One exact order; every other filter is ignored.
    std::optional<std::uint64_t> id;
    // When both ids are given, orderId decides and clientOrderId is not looked at.
    if (call.Has("orderId")) {
      id = CexioApi::ParseOrderId(call.Value("orderId"));
    } else if (const auto found = byClientOrderId_.find(call.Value("clientOrderId"));
               found != byClientOrderId_.end()) {
      id = found->second;
    }
    // An id that is unreadable or unknown leaves the list empty, so the reply is an empty array
    // and not an error.
    if (const Order* order = id ? venue_.FindOrder(*id) : nullptr) listed.push_back(*order);
  } else {
    const bool archived = call.Value("archived") == "true";
    const cexio::PairLimits* pair = nullptr;
    if (call.Has("pair")) {
      pair = PairNamed(call.Value("pair"));
      if (pair == nullptr) return Refused(call.action, "Unknown pair");
    }
    // Both stay empty for open orders, which are therefore listed whatever their age.
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::size_t pageSize = kLargestPage;
    std::size_t pageNumber = 0;
    if (archived) {
      from = Integer(call.Value("serverCreateTimestampFrom"));
      if (!from) {
        return Refused(call.action, "Bad Request: serverCreateTimestampFrom is required");
      }
      // An unreadable end becomes -1, which is before any start at or after the epoch, so the
      // window check below refuses it.
      const std::int64_t end = call.Has("serverCreateTimestampTo")
                                   ? Integer(call.Value("serverCreateTimestampTo")).value_or(-1)
                                   : NowMs();
      to = end;
      if (end < *from || end - *from > kYearMs) {
        return Refused(call.action, "Bad Request: the window is longer than 365 days");
      }
      const auto size = call.Has("pageSize") ? Integer(call.Value("pageSize")) : kLargestPage;
      const auto number = call.Has("pageNumber") ? Integer(call.Value("pageNumber")) : 0;
      if (!size || *size < 1 || *size > static_cast<std::int64_t>(kLargestPage) || !number ||
          *number < 0) {
        return Refused(call.action, "Bad Request: pageSize or pageNumber");
      }
      pageSize = static_cast<std::size_t>(*size);
      pageNumber = static_cast<std::size_t>(*number);
    }
    for (const Order& order : venue_.Orders()) {
      // Keeps open orders when archived is false, and those with any other status when it is true.
      if ((order.status != Status::open) != archived) continue;
      if (pair != nullptr && order.market != pair->terms.Key()) continue;
      const std::int64_t created = Ms(order.created);
      if ((from && created < *from) || (to && created > *to)) continue;
      listed.push_back(order);
    }
    // Newest first by when CEX.IO took the order, unless asked otherwise.
    const bool ascending = call.Value("sortOrder") == "ASC";
    // The sort is stable, so orders created at the same instant keep the venue's order and
    // repeated requests page through them alike.
    std::stable_sort(listed.begin(), listed.end(), [ascending](const Order& a, const Order& b) {
      return ascending ? a.created < b.created : a.created > b.created;
    });
    if (archived) {
      // Pages count from 0 and are cut after sorting. With 250 orders and a size of 100, page 2
      // holds the last 50; page 3 would start at 300, is held to 250 and comes out empty.
      const std::size_t first = std::min(listed.size(), pageNumber * pageSize);
      listed.erase(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(first));
      if (listed.size() > pageSize) listed.resize(pageSize);
    }
  }
  std::string items;
  for (const Order& order : listed) {
    const std::string json = OrderJson(order);
    // Skipping an order without JSON before the comma is added keeps the array well formed.
    if (json.empty()) continue;
    items += (items.empty() ? "" : ",") + json;
  }
  return Response::Json(cexio::OkReply("[" + items + "]"));
}

Response CexioCurrentApi::CancelOrder(const Call& call) {
  // Equal means both ids or neither; exactly one has to name the order.
  if (call.Has("orderId") == call.Has("clientOrderId")) {
    return Rejected(call.action, "Bad Request: one of orderId and clientOrderId", 400);
  }
  for (const char* name : {"cancelRequestId", "timestamp"}) {
    if (!call.Has(name)) return Rejected(call.action, std::string("Bad Request: ") + name, 400);
  }
  std::optional<std::uint64_t> id;
  if (call.Has("orderId")) {
    id = CexioApi::ParseOrderId(call.Value("orderId"));
  } else if (const auto found = byClientOrderId_.find(call.Value("clientOrderId"));
             found != byClientOrderId_.end()) {
    id = found->second;
  }
  // The test of id comes first, so Cancel is not called without one. An unreadable id, an unknown
  // one and a cancel the venue turns down all get the same answer.
  if (!id || !venue_.Cancel(*id)) return Refused(call.action, "Order not found");
  return Response::Json(cexio::OkReply("{}"));
}

std::string CexioCurrentApi::OrderJson(const Order& order) const {
  // The empty text for a market the venue does not know is what makes MyOrders leave the order
  // out.
  const MarketTerms* terms = venue_.FindMarket(order.market);
  if (terms == nullptr) return "";
  const auto tags = tags_.find(order.id);
  // An order the venue made for the account outside the API: the stand-in's own id for it.
  const cexio::OrderTags own =
      tags != tags_.end() ? tags->second
                          : cexio::OrderTags{"web-" + CexioApi::OrderId(order.id),
                                             cexio::kDemoSubAccount};
  return cexio::CurrentOrderJson(CexioApi::OrderId(order.id), order, *terms, own);
}

// A sliding window over the times of past requests; a limit of 0 means none, and then nothing is
// recorded.
bool CexioCurrentApi::OverLimit() {
  const RequestLimit& limit = context_.cexioLimit;
  if (limit.most == 0) return false;
  const Clock::time_point now = Clock::now();
  while (!requests_.empty() && requests_.front() <= now - limit.window) requests_.pop_front();
  // Refused requests count too.
  const bool over = requests_.size() >= limit.most;
  // Added after the comparison, so exactly "most" requests pass. With 2 per second and requests at
  // 0, 0.2 and 0.4 s, the third is over; one at 1.1 s is too, since those at 0.2 and 0.4 still
  // count.
  requests_.push_back(now);
  return over;
}

Response CexioCurrentApi::Rejected(const std::string& action, const std::string& reason,
                                   unsigned status) {
  // The log's "path" holds just the action here; for an unknown path, Route logs the full path
  // itself.
  context_.log.Write(kExchange, "rejected", {{"path", action}, {"reason", reason}});
  return Response::Json(cexio::ErrorReply(reason), status);
}

Response CexioCurrentApi::Refused(const std::string& action, const std::string& reason,
                                  unsigned status) {
  context_.log.Write(kExchange, "refused", {{"path", action}, {"reason", reason}});
  return Response::Json(cexio::ErrorReply(reason), status);
}

}  // namespace sim
