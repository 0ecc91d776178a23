/*
 * Sends each call as a JSON POST and decodes the reply once it has passed the error check. The
 * public methods write a body with the JSON writer, or use "{}" when there is nothing to ask for,
 * and hand it to call with a route, an action and a decoder. The route decides whether call signs
 * the request. Placing an order also records its client order id before sending, so that
 * OrderByClientId can look the order up if the reply is lost.
 */
#include "cexio/current_client.h"

#include <chrono>
#include <utility>

#include "cexio/aggr_auth.h"
#include "cexio/current_reply.h"
#include "net/join_url.h"
#include "net/json_writer.h"
#include "net/uuid.h"

namespace cexio {

namespace {

// call compares its route with kPrivate to decide on signing, so choosing one of these two
// constants also chooses between an unsigned and a signed request.
constexpr std::string_view kPublic = "rest-public/";
constexpr std::string_view kPrivate = "rest/";
// The archive's longest window (365 days) less a day, so that CEX.IO's clock running ahead of
// this machine's cannot make it too long; and its page.
constexpr std::int64_t kLongestWindowMs = 364LL * 24 * 60 * 60 * 1000;
// Both sent as the page size and used by FilledOrders to recognise the last page, so the two uses
// must stay the same number.
constexpr std::size_t kPageSize = 1000;
// A bound on one archive reading, so that a server that pages forever cannot hold the loop.
constexpr int kMostPages = 100;

// Whether the reply is CEX.IO's error for too many requests ({"error": "API rate limit
// reached"}).
bool CurrentRateLimited(const net::HttpResponse& response) {
  // A reply that passes the check is never taken for a rate limit, even if its data happens to
  // contain those words.
  const auto status = CheckCurrentReply(response.status, response.body);
  if (status) return false;
  std::string text = status.error().message;
  // Lowers ASCII letters by arithmetic, whatever the locale, so "API Rate Limit reached" matches
  // as well.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return text.find("rate limit") != std::string::npos;
}

// Joins the symbols as this API spells a pair: "BTC" and "USD" give "BTC-USD".
std::string PairName(const std::string& symbol1, const std::string& symbol2) {
  return symbol1 + "-" + symbol2;
}

// Serves calls where success is the whole answer; the reply's data is not read.
net::Result<std::string> AnyData(std::string_view) {
  return std::string();
}

}  // namespace

// An empty `ids`, which is the default, is replaced by net::NewUuid4, so ids_ can be called
// without a test for emptiness.
CurrentClient::CurrentClient(std::string url, std::string key, std::string secret,
                             std::string accountId, net::HttpOptions options, net::Clock& clock,
                             IdSource ids)
    : URL(std::move(url)),
      Key(std::move(key)),
      Secret(std::move(secret)),
      AccountId(std::move(accountId)),
      pipeline_(std::make_unique<net::Pipeline>(std::move(options), clock, CurrentRateLimited)),
      clock_(clock),
      ids_(ids ? std::move(ids) : IdSource(net::NewUuid4)) {}

std::int64_t CurrentClient::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
      .count();
}

// All requests of this client pass through here. `decode` may be a function or a lambda with
// captures, which lets callers bind a book side or a pair name.
template <class T, class Decode>
net::Result<T> CurrentClient::call(std::string_view route, std::string_view action,
                                   std::string body, Decode decode, bool once) {
  net::SignedRequest request;
  request.http.method = "POST";
  request.http.url = net::JoinUrl(URL, std::string(route) + std::string(action), net::UrlJoin::InFolder);
  request.http.once = once;
  if (route == kPrivate) {
    // The header time is in whole seconds, while the "timestamp" inside order bodies is in
    // milliseconds: 1700000000987 becomes 1700000000 here.
    const std::string timestamp = std::to_string(nowMs() / 1000);
    // The signature covers this exact timestamp and body text, so the same strings must go into
    // the headers and the request; changing either afterwards would invalidate it.
    const std::string signature = AggrSignature(action, timestamp, body, Secret);
    request.http.headers = AggrHeaders(Key, timestamp, signature);
    request.secrets = {Key, Secret, signature};
  } else {
    request.http.headers = {{"Content-Type", "application/json"}};
  }
  // Moved only now, because the signature above still had to read the text.
  request.http.body = std::move(body);
  return pipeline_->Call(request, [&decode](const net::HttpResponse& response) -> net::Result<T> {
    if (auto status = CheckCurrentReply(response.status, response.body); !status) {
      return net::Fail(std::move(status.error()));
    }
    return decode(response.body);
  });
}

net::Result<std::vector<Pair>> CurrentClient::CurrencyLimits() {
  return call<std::vector<Pair>>(kPublic, "get_pairs_info", "{}", DecodePairsInfo);
}

net::Result<std::vector<BookEntry>> CurrentClient::OrderBookSide(const std::string& symbol1,
                                                                 const std::string& symbol2,
                                                                 BookSide side) {
  net::json::Writer body;
  body.BeginObject().Key("pair").String(PairName(symbol1, symbol2)).EndObject();
  // The chained writer calls are not checked one by one; a failure comes out here, before anything
  // is sent.
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  return call<std::vector<BookEntry>>(
      kPublic, "get_order_book", std::move(*text),
      [side](std::string_view reply) { return DecodeCurrentBookSide(reply, side); });
}

net::Result<Ticker> CurrentClient::Ticker(const std::string& symbol1, const std::string& symbol2) {
  const std::string pair = PairName(symbol1, symbol2);
  net::json::Writer body;
  body.BeginObject().Key("pairs").BeginArray().String(pair).EndArray().EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  // Capturing `pair` by reference works because call finishes decoding before it returns.
  return call<cexio::Ticker>(
      kPublic, "get_ticker", std::move(*text),
      [&pair](std::string_view reply) { return DecodeCurrentTicker(reply, pair); });
}

net::Result<Order> CurrentClient::PlaceOrder(const std::string& symbol1,
                                             const std::string& symbol2, Side side, double amount,
                                             double price) {
  // Cleared first, so that a failure before a new id exists leaves "" and not the id of an earlier
  // order.
  lastClientOrderId_.clear();
  // Nothing is sent, so nothing can have been placed: a refusal.
  if (AccountId.empty()) return net::Refused(std::string(kNoSubAccount));
  auto id = ids_();
  if (!id) return net::Fail(std::move(id.error()));
  // Stored before the body is built and sent, so the id is known even when the call then fails.
  lastClientOrderId_ = *id;
  net::json::Writer body;
  body.BeginObject()
      .Key("clientOrderId").String(*id)
      .Key("accountId").String(AccountId)
      .Key("currency1").String(symbol1)
      .Key("currency2").String(symbol2)
      .Key("side").String(side == Side::Buy ? "BUY" : "SELL")
      .Key("orderType").String("Limit")
      .Key("timeInForce").String("GTC")
      .Key("amountCcy1").QuotedNumber(amount)
      .Key("price").QuotedNumber(price)
      .Key("timestamp").Integer(nowMs())
      .EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  auto placed = call<Order>(kPrivate, "do_my_new_order", std::move(*text), DecodeNewOrder, true);
  // The hint is added only to a refusal that mentions the main account; other errors pass through
  // unchanged.
  if (!placed && placed.error().refused &&
      placed.error().message.find("Main account") != std::string::npos) {
    placed.error().message +=
        " (give a sub-account's ID when asked for the CEX.IO sub-account)";
  }
  // Fills in the id that was sent when the decoded reply has none, so a placed order carries one
  // either way.
  if (placed && placed->ClientOrderId.empty()) placed->ClientOrderId = *id;
  return placed;
}

net::Result<Orders> CurrentClient::OpenOrdersAll() {
  return call<Orders>(kPrivate, "get_my_orders", "{}", DecodeCurrentOrders);
}

net::Result<Orders> CurrentClient::OpenOrders(const std::string& symbol1,
                                              const std::string& symbol2) {
  net::json::Writer body;
  body.BeginObject().Key("pair").String(PairName(symbol1, symbol2)).EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  return call<Orders>(kPrivate, "get_my_orders", std::move(*text), DecodeCurrentOrders);
}

net::Result<Orders> CurrentClient::FilledOrders(const std::string& symbol1,
                                                const std::string& symbol2) {
  // Fixed once for all pages. Taken anew for each page, the window's start would move between
  // requests and could shift orders from one page to another.
  const std::int64_t from = nowMs() - kLongestWindowMs;
  Orders filled;
  // With 2300 archived orders, pages 0 and 1 come full and page 2 brings 300, which ends the loop.
  // With exactly 2000, an empty page 2 ends it.
  for (int page = 0; page < kMostPages; ++page) {
    net::json::Writer body;
    body.BeginObject()
        .Key("archived").Bool(true)
        .Key("pair").String(PairName(symbol1, symbol2))
        .Key("serverCreateTimestampFrom").Integer(from)
        .Key("pageSize").Integer(static_cast<std::int64_t>(kPageSize))
        .Key("pageNumber").Integer(page)
        .EndObject();
    auto text = body.Take();
    if (!text) return net::Fail(std::move(text.error()));
    auto orders = call<Orders>(kPrivate, "get_my_orders", std::move(*text), DecodeCurrentOrders);
    if (!orders) return net::Fail(std::move(orders.error()));
    for (Order& order : *orders) {
      if (order.Status == "d") filled.push_back(std::move(order));
    }
    // Counts the orders the server sent, not the ones kept: a full page with few "d" orders must
    // not end the reading. Moving orders out above leaves the size unchanged.
    if (orders->size() < kPageSize) return filled;
  }
  // Reached after 100 full pages, or 100,000 orders. The orders gathered so far are dropped, so a
  // caller never takes a partial list for the whole.
  return net::Fail("cexio: the archive has more than " + std::to_string(kMostPages) + " pages");
}

// Unlike FilledOrders, this neither names a pair nor filters by status, and the caller does the
// paging.
net::Result<Orders> CurrentClient::ArchivePage(std::int64_t fromMs, int page) {
  net::json::Writer body;
  body.BeginObject()
      .Key("archived").Bool(true)
      .Key("serverCreateTimestampFrom").Integer(fromMs)
      .Key("pageSize").Integer(static_cast<std::int64_t>(kPageSize))
      .Key("pageNumber").Integer(page)
      .EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  return call<Orders>(kPrivate, "get_my_orders", std::move(*text), DecodeCurrentOrders);
}

net::Result<std::optional<Order>> CurrentClient::OrderByClientId(const std::string& clientOrderId) {
  return orderBy("clientOrderId", clientOrderId);
}

net::Result<std::optional<Order>> CurrentClient::OrderById(const std::string& orderId) {
  return orderBy("orderId", orderId);
}

net::Result<std::optional<Order>> CurrentClient::orderBy(std::string_view member,
                                                         const std::string& value) {
  net::json::Writer body;
  body.BeginObject().Key(member).String(value).EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  auto orders = call<Orders>(kPrivate, "get_my_orders", std::move(*text), DecodeCurrentOrders);
  if (!orders) return net::Fail(std::move(orders.error()));
  // The reply is searched for the value asked for, so an order with another id is not returned
  // even if the server sends one.
  for (Order& order : *orders) {
    if ((member == "orderId" ? order.Id : order.ClientOrderId) == value) {
      return std::optional<Order>(std::move(order));
    }
  }
  // An empty optional inside a successful result means that no order matched; a failed request is
  // returned as an error above.
  return std::optional<Order>();
}

net::Status CurrentClient::CancelOrder(const std::string& id) {
  // This id names the cancel request itself. It is not stored, so LastClientOrderId() still names
  // the latest order.
  auto request = ids_();
  if (!request) return net::Fail(std::move(request.error()));
  net::json::Writer body;
  body.BeginObject()
      .Key("orderId").String(id)
      .Key("cancelRequestId").String(*request)
      .Key("timestamp").Integer(nowMs())
      .EndObject();
  auto text = body.Take();
  if (!text) return net::Fail(std::move(text.error()));
  auto done = call<std::string>(kPrivate, "do_cancel_my_order", std::move(*text), AnyData, true);
  if (!done) return net::Fail(std::move(done.error()));
  return {};
}

std::optional<int> CurrentClient::PricePrecision(const std::string& symbol1,
                                                const std::string& symbol2) {
  // Fetches the whole pair list on each call. A failed request, an unlisted pair and a negative
  // precision all come back as nothing, so the caller cannot tell them apart.
  auto pairs = CurrencyLimits();
  if (!pairs) return std::nullopt;
  for (const Pair& pair : *pairs) {
    if (pair.Symbol1 == symbol1 && pair.Symbol2 == symbol2 && pair.PricePrecision >= 0) {
      return pair.PricePrecision;
    }
  }
  return std::nullopt;
}

}  // namespace cexio
