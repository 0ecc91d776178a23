#include "sim/gdax/api.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "net/json_writer.h"
#include "sim/gdax/feed.h"
#include "sim/gdax/replies.h"
#include "sim/gdax/replies_current.h"

namespace sim {
namespace {

// A page holds this many items unless "limit" asks for another number: GDAX's default, and its
// maximum in 2018; today's exchange takes up to kLargestPageToday.
constexpr std::int64_t kPageSize = 100;
constexpr std::int64_t kLargestPageToday = 1000;

std::vector<MarketTerms> GdaxMarkets() {
  // base, quote, start, price decimals, amount decimals, minimum size
  return {
      {"BTC", "EUR", 6000, 2, 8, 0.001}, {"ETH", "EUR", 400, 2, 8, 0.01},
      {"LTC", "EUR", 80, 2, 8, 0.1},     {"ETH", "BTC", 0.07, 5, 8, 0.01},
      {"LTC", "BTC", 0.015, 5, 8, 0.1},  {"BTC", "USD", 7000, 2, 8, 0.001},
  };
}

std::map<std::string, double> DemoBalances() {
  return {{"EUR", 250000}, {"USD", 250000}, {"BTC", 25}, {"ETH", 500}, {"LTC", 2500}};
}

GdaxCredentials DemoCredentials() {
  GdaxCredentials demo;
  // Base64 of 64 bytes, as GDAX hands out API secrets.
  demo.secret =
      "ZGlwaGFydmVzdGVyLXNpbSBkZW1vIHNlY3JldCBmb3IgdGhlIEdEQVggc3RhbmQtaW4sIG5vdCBhIHJlYWwga2V5";
  demo.key = "7c9e6b1d4a5f3e2c8b0a9d6f1e3c5a7b";
  demo.passphrase = "demopassphrase";
  demo.userId = "5844eceecf7e803e259d0365";
  demo.profileId = GdaxUuid(0x5844ECEE);
  return demo;
}

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

Response Error(unsigned status, std::string_view message) {
  return Response::Json(GdaxErrorBody(message), status);
}

Response NotFound() {
  return Error(404, "NotFound");
}

std::optional<std::int64_t> Integer(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// One item of a paged list, newest first: its cursor (larger is newer) and its JSON.
struct PageItem {
  std::int64_t cursor = 0;
  std::string json;
};

// The page of `items` that "before", "after" and "limit" of `query` ask for, with the cursors of
// its first and last item in CB-BEFORE and CB-AFTER, as GDAX pages its lists.
Response Page(const std::vector<PageItem>& items,
              const std::vector<std::pair<std::string, std::string>>& query,
              std::int64_t largest = kPageSize) {
  std::optional<std::int64_t> before;
  std::optional<std::int64_t> after;
  std::int64_t limit = kPageSize;
  for (const auto& [name, value] : query) {
    if (name == "before" || name == "after") {
      auto cursor = Integer(value);
      if (!cursor) return Error(400, "Invalid " + name + " cursor");
      (name == "before" ? before : after) = cursor;
    } else if (name == "limit") {
      auto asked = Integer(value);
      if (!asked || *asked < 1 || *asked > largest) return Error(400, "Invalid limit");
      limit = *asked;
    }
  }
  std::vector<const PageItem*> chosen;
  if (before) {
    // The items just newer than the cursor, still newest first.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      if (item->cursor <= *before) continue;
      if (static_cast<std::int64_t>(chosen.size()) >= limit) break;
      chosen.push_back(&*item);
    }
    std::reverse(chosen.begin(), chosen.end());
  } else {
    for (const PageItem& item : items) {
      if (after && item.cursor >= *after) continue;
      if (static_cast<std::int64_t>(chosen.size()) >= limit) break;
      chosen.push_back(&item);
    }
  }
  std::string body = "[";
  for (const PageItem* item : chosen) {
    if (body.size() > 1) body += ',';
    body += item->json;
  }
  body += ']';
  Response response = Response::Json(std::move(body));
  if (!chosen.empty()) {
    response.headers.emplace_back("Cb-Before", std::to_string(chosen.front()->cursor));
    response.headers.emplace_back("Cb-After", std::to_string(chosen.back()->cursor));
  }
  return response;
}

// The member `name` of `object` as text: absent is "", a string is its text, anything else is
// nothing.
std::optional<std::string> TextMember(simdjson::dom::object object, std::string_view name) {
  simdjson::dom::element value;
  if (object.at_key(name).get(value) != simdjson::SUCCESS || value.is_null()) return std::string();
  std::string_view text;
  if (value.get(text) != simdjson::SUCCESS) return std::nullopt;
  return std::string(text);
}

}  // namespace

GdaxApi::GdaxApi(Context& context)
    : context_(context),
      credentials_(DemoCredentials()),
      venue_("GDAX", GdaxMarkets(), DemoBalances(), context.venue, Clock::now()) {
  feed_ = std::make_unique<GdaxFeed>(context_, venue_, credentials_, clientOids_);
  // The simulator writes the venue's own event lines (fills among them); the feed turns the
  // events into GDAX's messages.
  venue_.OnEvent([this](const Event& event) {
    if (event.kind == Event::Kind::received) clientOids_.Received(event.order.id);
    feed_->Publish(event);
  });
}

GdaxApi::~GdaxApi() = default;

std::string GdaxApi::FeedUrl() const {
  return feed_->Url();
}

std::vector<std::pair<std::string, std::string>> GdaxApi::Exports(
    const std::string& httpBase) const {
  return {
      {"DIPHARVESTER_GDAX_REST", httpBase},
      {"DIPHARVESTER_GDAX_REST_SANDBOX", httpBase},
      {"DIPHARVESTER_GDAX_WEBSOCKET", feed_->Url()},
      {"DIPHARVESTER_GDAX_WEBSOCKET_SANDBOX", feed_->Url()},
  };
}

std::vector<std::pair<std::string, std::string>> GdaxApi::Credentials() const {
  return {
      {"API secret", credentials_.secret},
      {"API key", credentials_.key},
      {"GDAX passphrase", credentials_.passphrase},
      {"GDAX user ID", credentials_.userId},
  };
}

Response GdaxApi::Refuse(unsigned status, const std::string& message, const std::string& event,
                         const Request& request) {
  context_.log.Write(Name(), event, {{"path", request.Path()}, {"reason", message}});
  return Error(status, message);
}

Response GdaxApi::Handle(const Request& request) {
  const std::vector<std::string> segments = Segments(request.Path());
  const Query query = GdaxQueryValues(request.Query());
  // An unknown path is answered as such whoever asks; the market data is open to anyone.
  static const std::set<std::string> kRoots{"products", "time", "orders", "fills", "accounts"};
  if (segments.empty() || !kRoots.contains(segments[0])) {
    context_.log.Write(Name(), "rejected", {{"path", request.Path()}, {"reason", "NotFound"}});
    return NotFound();
  }
  const bool isPublic = segments[0] == "products" || segments[0] == "time";
  if (!isPublic) {
    const GdaxSigned sent{request.Header("CB-ACCESS-KEY"), request.Header("CB-ACCESS-SIGN"),
                          request.Header("CB-ACCESS-TIMESTAMP"),
                          request.Header("CB-ACCESS-PASSPHRASE")};
    const std::string problem = GdaxCheckSigned(sent, credentials_, request.method, request.target,
                                                request.body, Clock::now());
    if (!problem.empty()) {
      // GDAX answered 400 but for an unknown key; today's exchange answers 401 to every failed
      // authentication.
      const bool unknownUser = problem == "Invalid API Key" || problem == "Invalid Passphrase";
      return Refuse(unknownUser || Today() ? 401 : 400, problem, "rejected", request);
    }
  }
  Response response = Route(request, segments, query);
  if (response.status == 404 && response.body == GdaxErrorBody("NotFound")) {
    context_.log.Write(Name(), "rejected", {{"path", request.Path()}, {"reason", "NotFound"}});
  }
  return response;
}

Response GdaxApi::Route(const Request& request, const std::vector<std::string>& segments,
                        const Query& query) {
  if (segments.empty()) return NotFound();
  const std::string& method = request.method;
  const std::string& root = segments[0];
  if (root == "products" && method == "GET") return Products(segments, query);
  if (root == "time" && segments.size() == 1 && method == "GET") {
    const Time now = Clock::now();
    const double epoch = std::chrono::duration<double>(now.time_since_epoch()).count();
    return Response::Json(R"({"iso":")" + GdaxTimeText(now) + R"(","epoch":)" +
                          GdaxFixed(epoch, 3) + "}");
  }
  if (root == "orders" && segments.size() == 1) {
    if (method == "POST") {
      if (request.Header("Content-Type").rfind("application/json", 0) != 0) {
        return Refuse(400, "Content-Type must be application/json", "rejected", request);
      }
      return PlaceOrder(request);
    }
    if (method == "GET") return ListOrders(query);
  }
  if (root == "orders" && segments.size() == 2) {
    if (method == "GET") return ShowOrder(segments[1]);
    if (method == "DELETE") return CancelOrder(segments[1]);
  }
  if (root == "fills" && segments.size() == 1 && method == "GET") return ListFills(query);
  if (root == "accounts" && segments.size() == 1 && method == "GET") return Accounts();
  return NotFound();
}

Response GdaxApi::Products(const std::vector<std::string>& segments, const Query& query) {
  const auto product = [this](const MarketTerms& market) {
    return Today() ? GdaxCurrentProductJson(market) : GdaxProductJson(market);
  };
  if (segments.size() == 1) {
    std::string body = "[";
    for (const MarketTerms& market : venue_.Markets()) {
      if (body.size() > 1) body += ',';
      body += product(market);
    }
    return Response::Json(body + "]");
  }
  const MarketTerms* market = venue_.FindMarket(segments[1]);
  if (market == nullptr) return NotFound();
  if (segments.size() == 2) return Response::Json(product(*market));
  if (segments.size() != 3) return NotFound();
  const std::string& what = segments[2];
  if (what == "ticker") {
    const auto fills = venue_.Fills();
    const std::int64_t lastTrade = 4729088 + static_cast<std::int64_t>(fills.size());
    return Response::Json(GdaxTickerJson(venue_.TickerOf(market->Key()), *market, lastTrade));
  }
  if (what == "stats")
    return Response::Json(GdaxStatsJson(venue_.TickerOf(market->Key()), *market));
  if (what == "book") {
    int level = 1;
    for (const auto& [name, value] : query) {
      if (name != "level") continue;
      const auto asked = Integer(value);
      if (!asked || *asked < 1 || *asked > 3) return Error(400, "Invalid level");
      level = static_cast<int>(*asked);
    }
    // Level 2 shows the top 50 levels; level 3 the whole (simulated) book.
    const std::size_t depth = level == 1 ? 1 : level == 2 ? 50 : 200;
    ++sequence_;
    return Response::Json(GdaxBookJson(sequence_, venue_.Book(market->Key(), Side::buy, depth),
                                       venue_.Book(market->Key(), Side::sell, depth), *market,
                                       level));
  }
  return NotFound();
}

Response GdaxApi::PlaceOrder(const Request& request) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(request.body).get(object) != simdjson::SUCCESS) {
    return Refuse(400, "Invalid JSON", "rejected", request);
  }
  const auto type = TextMember(object, "type");
  const auto side = TextMember(object, "side");
  const auto product = TextMember(object, "product_id");
  const auto price = TextMember(object, "price");
  const auto size = TextMember(object, "size");
  const auto clientOid = TextMember(object, "client_oid");
  const auto refuse = [&](const std::string& message) {
    context_.log.Write(Name(), "refused",
                       {{"reason", message},
                        {"market", product.value_or("")},
                        {"side", side.value_or("")},
                        {"price", price.value_or("")},
                        {"amount", size.value_or("")}});
    return Error(400, message);
  };
  // GDAX places a limit order when no type is given; this stand-in knows no other type.
  if (!type || (!type->empty() && *type != "limit")) return refuse("Invalid order_type");
  if (!side || (*side != "buy" && *side != "sell")) return refuse("Invalid side");
  // GDAX of 2018 did not read the client_oid back; today's exchange finds an order by it.
  const std::string oid = Today() ? clientOid.value_or("") : "";
  if (Today() && (!clientOid || (!oid.empty() && !IsGdaxClientOid(oid)))) {
    return refuse("Invalid client_oid");
  }
  if (!product || product->empty()) return refuse("product_id is required");
  const MarketTerms* market = venue_.FindMarket(*product);
  if (market == nullptr) return refuse("Invalid product_id");
  if (!price || price->empty()) return refuse("price is required");
  int priceDecimals = 0;
  const double priceValue = GdaxReadDecimal(*price, &priceDecimals).value_or(0);
  if (priceValue <= 0) return refuse("Invalid price");
  if (!size || size->empty()) return refuse("size is required");
  int sizeDecimals = 0;
  const double sizeValue = GdaxReadDecimal(*size, &sizeDecimals).value_or(0);
  if (sizeValue <= 0) return refuse("Invalid size");
  if (priceDecimals > market->priceDecimals) {
    return refuse("price is too accurate. Smallest unit is " +
                  GdaxFixed(std::pow(10.0, -market->priceDecimals), 8));
  }
  if (sizeDecimals > market->amountDecimals) {
    return refuse("size is too accurate. Smallest unit is " +
                  GdaxFixed(std::pow(10.0, -market->amountDecimals), 8));
  }
  const std::string minimum =
      "size is too small. Minimum size is " + GdaxFixed(market->minAmount, 8);
  if (sizeValue < market->minAmount) return refuse(minimum);
  if (sizeValue > GdaxMaxSize(*market)) {
    return refuse("size is too large. Maximum size is " + GdaxFixed(GdaxMaxSize(*market), 8));
  }
  clientOids_.Expect(oid);
  auto placed =
      venue_.Place(market->Key(), *side == "buy" ? Side::buy : Side::sell, priceValue, sizeValue);
  clientOids_.Expect("");
  if (!placed) {
    switch (placed.error()) {
      case Refusal::insufficientFunds:
        return refuse("Insufficient funds");
      case Refusal::belowMinimum:
        return refuse(minimum);
      case Refusal::badAmount:
        return refuse("Invalid size");
      case Refusal::badPrice:
        return refuse("Invalid price");
      default:
        return refuse("Invalid product_id");
    }
  }
  // The venue's own log writes the "placed" line, under the venue's number, as for every
  // exchange.
  return Response::Json(OrderJson(*placed, *market, true));
}

std::optional<std::uint64_t> GdaxApi::OrderNumber(const std::string& id) const {
  static constexpr std::string_view kByClient = "client:";
  if (Today() && id.starts_with(kByClient))
    return clientOids_.NumberOf(id.substr(kByClient.size()));
  return GdaxOrderNumber(id);
}

std::string GdaxApi::OrderJson(const Order& order, const MarketTerms& market, bool placed) const {
  if (!Today()) return GdaxOrderJson(order, market, placed);
  return GdaxCurrentOrderJson(order, market, placed, clientOids_.OidOf(order.id),
                              credentials_.profileId);
}

Response GdaxApi::CancelOrder(const std::string& id) {
  const auto number = OrderNumber(id);
  const Order* order = number ? venue_.FindOrder(*number) : nullptr;
  // GDAX forgets an order that was cancelled before anything of it filled.
  if (order == nullptr || (order->status == Status::cancelled && order->filled == 0)) {
    context_.log.Write(Name(), "refused", {{"id", id}, {"reason", "order not found"}});
    return Error(404, "order not found");
  }
  if (order->status != Status::open) {
    context_.log.Write(Name(), "refused", {{"id", id}, {"reason", "Order already done"}});
    return Error(400, "Order already done");
  }
  auto cancelled = venue_.Cancel(*number);
  if (!cancelled) return Error(400, "Order already done");
  return Response::Json(net::json::Quote(GdaxOrderId(*number)));
}

Response GdaxApi::ListOrders(const Query& query) const {
  std::set<std::string> statuses;
  std::string product;
  bool limited = false;
  for (const auto& [name, value] : query) {
    if (name == "limit") limited = true;
    if (name == "status") {
      static const std::set<std::string> kKnown{"open", "pending", "active", "done", "all"};
      static const std::set<std::string> kKnownToday{"open", "pending",  "active",  "done",
                                                     "all",  "rejected", "received"};
      if (!(Today() ? kKnownToday : kKnown).contains(value)) {
        return Error(400, "Invalid status " + value);
      }
      statuses.insert(value);
    } else if (name == "product_id") {
      if (venue_.FindMarket(value) == nullptr) return Error(400, "Invalid product_id");
      product = value;
    }
  }
  if (Today() && statuses.empty()) return Error(400, "status is required");
  if (Today() && !limited) return Error(400, "limit is required");
  // Without a status GDAX listed the orders that still stand.
  if (statuses.empty()) statuses = {"open", "pending", "active"};
  const bool all = statuses.contains("all");
  std::vector<PageItem> items;
  for (const Order& order : venue_.Orders()) {
    if (!product.empty() && order.market != product) continue;
    if (order.status == Status::cancelled && order.filled == 0) continue;
    const bool open = order.status == Status::open;
    if (!all && !statuses.contains(open ? "open" : "done")) continue;
    const MarketTerms* market = venue_.FindMarket(order.market);
    if (market == nullptr) continue;
    items.push_back({static_cast<std::int64_t>(order.id), OrderJson(order, *market, false)});
  }
  return Page(items, query, Today() ? kLargestPageToday : kPageSize);
}

Response GdaxApi::ShowOrder(const std::string& id) const {
  const auto number = OrderNumber(id);
  const Order* order = number ? venue_.FindOrder(*number) : nullptr;
  if (order == nullptr || (order->status == Status::cancelled && order->filled == 0)) {
    return NotFound();
  }
  const MarketTerms* market = venue_.FindMarket(order->market);
  if (market == nullptr) return NotFound();
  return Response::Json(OrderJson(*order, *market, false));
}

Response GdaxApi::ListFills(const Query& query) const {
  std::string orderId;
  std::string product;
  for (const auto& [name, value] : query) {
    if (name == "order_id") orderId = value;
    if (name == "product_id") product = value;
  }
  if (orderId.empty() && product.empty()) return Error(400, "order_id or product_id is required");
  if (!product.empty() && venue_.FindMarket(product) == nullptr) {
    return Error(400, "Invalid product_id");
  }
  const auto number = GdaxOrderNumber(orderId);
  std::vector<PageItem> items;
  for (const Fill& fill : venue_.Fills()) {
    if (!product.empty() && fill.market != product) continue;
    if (!orderId.empty() && (!number || fill.orderId != *number)) continue;
    const MarketTerms* market = venue_.FindMarket(fill.market);
    if (market == nullptr) continue;
    items.push_back(
        {static_cast<std::int64_t>(fill.id),
         Today() ? GdaxCurrentFillJson(fill, *market, credentials_.userId, credentials_.profileId)
                 : GdaxFillJson(fill, *market)});
  }
  return Page(items, query, Today() ? kLargestPageToday : kPageSize);
}

Response GdaxApi::Accounts() const {
  std::string body = "[";
  for (const auto& [currency, balance] : venue_.Balances()) {
    if (body.size() > 1) body += ',';
    body += GdaxAccountJson(currency, balance, credentials_.profileId);
  }
  return Response::Json(body + "]");
}

std::unique_ptr<ExchangeApi> MakeGdax(Context& context) {
  return std::make_unique<GdaxApi>(context);
}

}  // namespace sim
