#include "sim/cexio/api.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>

#include "sim/cexio/api_current.h"
#include "sim/cexio/replies.h"
#include "sim/venue_log.h"

namespace sim {

namespace {

constexpr std::string_view kApiBase = "/api/";
constexpr char kExchange[] = "CEX.IO";

// The non-empty segments of a path: "place_order/BTC/USD/" -> {"place_order", "BTC", "USD"}.
std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = std::min(path.size(), path.find('/', start));
    if (slash > start) segments.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

bool IsPublic(const std::string& operation) {
  return operation == "currency_limits" || operation == "ticker" || operation == "order_book";
}

// How many path segments after the operation each operation takes: 0, 2, or either.
bool TakesSegments(const std::string& operation, std::size_t extra) {
  if (operation == "currency_limits" || operation == "cancel_order" || operation == "balance") {
    return extra == 0;
  }
  if (operation == "ticker" || operation == "order_book" || operation == "place_order" ||
      operation == "archived_orders") {
    return extra == 2;
  }
  if (operation == "open_orders") return extra == 0 || extra == 2;
  return false;
}

// A positive finite decimal number written without sign; nothing for anything else.
std::optional<double> PositiveDecimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || stop != end || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// Whole seconds since 1970 in decimal digits; nothing for anything else.
std::optional<std::int64_t> Seconds(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || stop != end || value < 0) return std::nullopt;
  return value;
}

std::string PlaceError(const std::string& reason) {
  return "Error: Place order error: " + reason;
}

std::string RefusalText(Refusal refusal, const cexio::PairLimits& pair) {
  switch (refusal) {
    case Refusal::unknownMarket:
      return "Invalid Symbols Pair";
    case Refusal::badAmount:
      return PlaceError("Invalid amount.");
    case Refusal::belowMinimum:
      return PlaceError("Minimum order amount is " + cexio::Shortest(pair.terms.minAmount) + " " +
                        pair.terms.base + ".");
    case Refusal::badPrice:
      return PlaceError("Invalid price.");
    case Refusal::insufficientFunds:
      return PlaceError("Insufficient funds.");
    case Refusal::unknownOrder:
    case Refusal::notOpen:
      break;
  }
  return "Error: Order not found";
}

}  // namespace

CexioApi::CexioApi(Context& context)
    : context_(context),
      venue_(
          kExchange,
          [] {
            std::vector<MarketTerms> markets;
            for (const auto& pair : cexio::Pairs()) markets.push_back(pair.terms);
            return markets;
          }(),
          cexio::OpeningBalances(), context.venue, Clock::now()) {}

std::string CexioApi::OrderId(std::uint64_t id) {
  return std::to_string(id);
}

std::optional<std::uint64_t> CexioApi::ParseOrderId(const std::string& text) {
  std::uint64_t id = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, id);
  if (text.empty() || text.front() == '0' || ec != std::errc{} || stop != end) return std::nullopt;
  return id;
}

std::vector<std::pair<std::string, std::string>> CexioApi::Exports(
    const std::string& httpBase) const {
  return {{"DIPHARVESTER_CEXIO_REST", httpBase + std::string(kApiBase)}};
}

std::vector<std::pair<std::string, std::string>> CexioApi::Credentials() const {
  return {{"API key", cexio::kDemoKey},
          {"API secret", cexio::kDemoSecret},
          {"CEX.IO username", cexio::kDemoUserName}};
}

Response CexioApi::Handle(const Request& request) {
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

Response CexioApi::Route(const Request& request) {
  const std::string path = request.Path();
  if (path.rfind(kApiBase, 0) != 0) {
    context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", "unknown path"}});
    return Response::HtmlPage(404);
  }
  Call call;
  call.path = path.substr(kApiBase.size());
  const std::vector<std::string> segments = Segments(call.path);
  if (segments.empty() || !TakesSegments(segments[0], segments.size() - 1)) {
    context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", "unknown path"}});
    return Response::HtmlPage(404);
  }
  call.operation = segments[0];
  if (segments.size() == 3) {
    call.symbol1 = segments[1];
    call.symbol2 = segments[2];
  }
  return IsPublic(call.operation) ? Public(request, call) : Private(request, call);
}

Response CexioApi::Public(const Request& request, const Call& call) {
  if (request.method != "GET") return Rejected(call.path, "Invalid request method");
  if (call.operation == "currency_limits") {
    return Response::Json(cexio::LimitsReply(cexio::Pairs()));
  }
  const cexio::PairLimits* pair = cexio::FindPair(call.symbol1, call.symbol2);
  if (pair == nullptr) return Refused(call.path, "Invalid Symbols Pair");
  if (call.operation == "ticker") return Ticker(call, *pair);
  return OrderBook(request, *pair);
}

Response CexioApi::Private(const Request& request, Call& call) {
  if (request.method != "POST") return Rejected(call.path, "Invalid request method");
  call.form = DecodeForm(request.body);
  if (auto failure = CheckSigned(request, call.form)) return Rejected(call.path, *failure);
  if (OverLimit()) return Refused(call.path, "Rate limit exceeded");
  if (call.operation == "cancel_order") return CancelOrder(call);
  if (call.operation == "balance") return Balance();
  if (call.operation == "open_orders" && call.symbol1.empty()) return OpenOrders(nullptr);
  const cexio::PairLimits* pair = cexio::FindPair(call.symbol1, call.symbol2);
  if (pair == nullptr) return Refused(call.path, "Invalid Symbols Pair");
  if (call.operation == "place_order") return PlaceOrder(call, *pair);
  if (call.operation == "open_orders") return OpenOrders(pair);
  return ArchivedOrders(call, *pair);
}

std::optional<std::string> CexioApi::CheckSigned(const Request& request, const FormFields& form) {
  // The media type may carry parameters ("; charset=UTF-8").
  const std::string type = request.Header("Content-Type");
  if (type.substr(0, type.find(';')) != "application/x-www-form-urlencoded") {
    return "Invalid request: form data expected";
  }
  const std::string key = FormValue(form, "key");
  if (key.empty()) return "API key is missing";
  if (key != cexio::kDemoKey) return "Invalid API key";
  const std::string nonce = FormValue(form, "nonce");
  const std::string signature = FormValue(form, "signature");
  // A request that fails the signature uses up no nonce: only the key's holder can do that.
  const std::string expected =
      cexio::Signature(nonce, cexio::kDemoUserName, cexio::kDemoKey, cexio::kDemoSecret);
  if (!cexio::SignatureMatches(signature, expected)) return "Invalid Signature";
  if (!nonces_.Take(nonce)) return "Nonce must be incremented";
  return std::nullopt;
}

Response CexioApi::Ticker(const Call&, const cexio::PairLimits& pair) {
  return Response::Json(
      cexio::TickerReply(venue_.TickerOf(pair.terms.Key()), pair.terms.priceDecimals));
}

Response CexioApi::OrderBook(const Request& request, const cexio::PairLimits& pair) {
  // CEX.IO sends the whole book unless "depth" limits it; the stand-in's whole book is some
  // hundred levels a side.
  std::size_t depth = 200;
  const FormFields query = DecodeForm(request.Query());
  if (const auto asked = Seconds(FormValue(query, "depth"))) {
    depth = std::clamp<std::size_t>(static_cast<std::size_t>(*asked), 1, 1000);
  }
  const std::string key = pair.terms.Key();
  return Response::Json(cexio::BookReply(pair.terms, venue_.Book(key, Side::buy, depth),
                                         venue_.Book(key, Side::sell, depth), bookId_++,
                                         venue_.Now()));
}

Response CexioApi::PlaceOrder(const Call& call, const cexio::PairLimits& pair) {
  const std::string type = FormValue(call.form, "type");
  if (type != "buy" && type != "sell") return Refused(call.path, "Invalid order type");
  const auto amount = PositiveDecimal(FormValue(call.form, "amount"));
  if (!amount) return Refused(call.path, PlaceError("Invalid amount."));
  const auto price = PositiveDecimal(FormValue(call.form, "price"));
  if (!price) return Refused(call.path, PlaceError("Invalid price."));
  if (*price < pair.minPrice || *price > pair.maxPrice) {
    return Refused(call.path,
                   PlaceError("Price must be between " + cexio::Shortest(pair.minPrice) + " and " +
                              cexio::Shortest(pair.maxPrice) + " " + pair.terms.quote + "."));
  }
  if (*amount > pair.maxLotSize) {
    return Refused(call.path,
                   PlaceError("Maximum order amount is " + cexio::Shortest(pair.maxLotSize) + " " +
                              pair.terms.base + "."));
  }
  if (*amount >= pair.terms.minAmount && *amount * *price < pair.minLotSizeS2) {
    return Refused(call.path,
                   PlaceError("Minimum order total is " + cexio::Shortest(pair.minLotSizeS2) + " " +
                              pair.terms.quote + "."));
  }
  const Side side = type == "buy" ? Side::buy : Side::sell;
  auto order = venue_.Place(pair.terms.Key(), side, *price, *amount);
  if (!order) return Refused(call.path, RefusalText(order.error(), pair));
  return Response::Json(cexio::PlacedReply(OrderId(order->id), *order));
}

Response CexioApi::OpenOrders(const cexio::PairLimits* pair) {
  std::vector<Order> open;
  for (const Order& order : venue_.Orders()) {
    if (order.status != Status::open) continue;
    if (pair != nullptr && order.market != pair->terms.Key()) continue;
    open.push_back(order);
  }
  // Oldest first, as they were placed.
  std::sort(open.begin(), open.end(), [](const Order& a, const Order& b) { return a.id < b.id; });
  std::vector<std::string> items;
  for (const Order& order : open) {
    const MarketTerms* terms = venue_.FindMarket(order.market);
    if (terms == nullptr) continue;
    items.push_back(cexio::OpenOrderJson(OrderId(order.id), order, *terms));
  }
  return Response::Json(cexio::List(items));
}

Response CexioApi::ArchivedOrders(const Call& call, const cexio::PairLimits& pair) {
  // "status" picks executed ("d"), cancelled ("c") or partly executed and cancelled ("cd")
  // orders; without it every closed order counts. "dateFrom" and "dateTo" bound the time the
  // order was placed, "lastTxDateFrom" and "lastTxDateTo" the time it last traded (or closed,
  // for one that never traded), in whole seconds; "limit" keeps the newest orders only.
  const std::string status = FormValue(call.form, "status");
  if (!status.empty() && status != "d" && status != "c" && status != "cd") {
    return Refused(call.path, "Invalid status");
  }
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> tradedFrom;
  std::optional<std::int64_t> tradedTo;
  for (auto [name, bound] :
       {std::pair{"dateFrom", &from}, std::pair{"dateTo", &to}, std::pair{"limit", &limit},
        std::pair{"lastTxDateFrom", &tradedFrom}, std::pair{"lastTxDateTo", &tradedTo}}) {
    const std::string text = FormValue(call.form, name);
    if (text.empty()) continue;
    *bound = Seconds(text);
    if (!*bound) return Refused(call.path, std::string("Invalid ") + name);
  }
  std::map<std::uint64_t, std::vector<Fill>> fills;
  for (const Fill& fill : venue_.Fills()) fills[fill.orderId].push_back(fill);
  std::vector<std::string> items;
  for (const Order& order : venue_.Orders()) {  // newest first
    if (order.status == Status::open || order.market != pair.terms.Key()) continue;
    const std::string code = order.status == Status::filled ? "d" : order.filled > 0 ? "cd" : "c";
    if (!status.empty() && code != status) continue;
    const auto placed =
        std::chrono::floor<std::chrono::seconds>(order.created).time_since_epoch().count();
    if ((from && placed < *from) || (to && placed > *to)) continue;
    Time lastTrade = order.done;
    for (const Fill& fill : fills[order.id]) lastTrade = std::max(lastTrade, fill.time);
    const auto traded =
        std::chrono::floor<std::chrono::seconds>(lastTrade).time_since_epoch().count();
    if ((tradedFrom && traded < *tradedFrom) || (tradedTo && traded > *tradedTo)) continue;
    if (limit && std::cmp_greater_equal(items.size(), *limit)) break;
    items.push_back(cexio::ArchivedOrderJson(OrderId(order.id), order, pair.terms, fills[order.id],
                                             context_.venue.feeRate));
  }
  return Response::Json(cexio::List(items));
}

Response CexioApi::CancelOrder(const Call& call) {
  const auto id = ParseOrderId(FormValue(call.form, "id"));
  if (!id) return Refused(call.path, "Error: Order not found");
  auto order = venue_.Cancel(*id);
  if (!order) return Refused(call.path, "Error: Order not found");
  return Response::Json("true");
}

Response CexioApi::Balance() {
  std::vector<std::pair<std::string, sim::Balance>> balances(venue_.Balances().begin(),
                                                             venue_.Balances().end());
  return Response::Json(cexio::BalanceReply(balances, cexio::kDemoUserName, venue_.Now()));
}

bool CexioApi::OverLimit() {
  const RequestLimit& limit = context_.cexioLimit;
  if (limit.most == 0) return false;
  const Clock::time_point now = Clock::now();
  while (!requests_.empty() && requests_.front() <= now - limit.window) requests_.pop_front();
  // Refused requests count too, as they do at CEX.IO.
  const bool over = requests_.size() >= limit.most;
  requests_.push_back(now);
  return over;
}

Response CexioApi::Rejected(const std::string& path, const std::string& reason) {
  context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", reason}});
  return Response::Json(cexio::ErrorReply(reason));
}

Response CexioApi::Refused(const std::string& path, const std::string& reason) {
  context_.log.Write(kExchange, "refused", {{"path", path}, {"reason", reason}});
  return Response::Json(cexio::ErrorReply(reason));
}

std::unique_ptr<ExchangeApi> MakeCexio(Context& context) {
  if (context.api == net::ApiGeneration::current) return std::make_unique<CexioCurrentApi>(context);
  return std::make_unique<CexioApi>(context);
}

}  // namespace sim
