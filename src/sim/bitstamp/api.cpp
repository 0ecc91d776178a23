#include "sim/bitstamp/api.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>

#include "net/json_writer.h"
#include "sim/bitstamp/replies.h"
#include "sim/bitstamp/replies_current.h"
#include "sim/bitstamp/x_auth_http.h"

namespace sim {

namespace {

constexpr std::string_view kApiPath = "/api/v2";
constexpr const char* kExchange = "Bitstamp";
// Bitstamp sends its whole book; this many levels a side reach a third below the price, beyond
// the lowest wall and the deepest rung a ladder may take.
constexpr std::size_t kBookDepth = 200;
// The history Bitstamp sends when asked for no other window.
constexpr long kDefaultLimit = 100;
constexpr long kMaximumLimit = 1000;

std::vector<MarketTerms> Terms() {
  std::vector<MarketTerms> terms;
  for (const auto& market : BitstampMarkets()) terms.push_back(market.terms);
  return terms;
}

bool IsFormPost(const Request& request) {
  const std::string type = request.Header("Content-Type");
  return request.method == "POST" && type.starts_with("application/x-www-form-urlencoded");
}

// `value` rounded to `decimals` places.
double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// `value` rounded up to `decimals` places: what a user has to hold at least.
double RoundUpTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::ceil(value * scale - 1e-6) / scale;
}

// A whole number of a history window ("offset", "limit"); nothing when it is not one.
std::optional<long> ReadWhole(const std::string& text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

const BitstampKeys& BitstampApi::DemoKeys() {
  static const BitstampKeys keys{"BsDemoKey0a1b2c3d4e5f6g7h8i9j0kL",
                                 "BsDemoSecret9z8y7x6w5v4u3t2s1r0q", "123456"};
  return keys;
}

BitstampApi::BitstampApi(Context& context)
    : context_(context),
      venue_(kExchange, Terms(), BitstampDemoBalances(), context.venue, Clock::now()) {}

std::vector<std::pair<std::string, std::string>> BitstampApi::Exports(
    const std::string& httpBase) const {
  return {{"DIPHARVESTER_BITSTAMP_REST", httpBase + std::string(kApiPath)}};
}

std::vector<std::pair<std::string, std::string>> BitstampApi::Credentials() const {
  const BitstampKeys& keys = DemoKeys();
  // Today's protocol knows the account by its key alone.
  if (context_.api == net::ApiGeneration::current) {
    return {{"API key", keys.key}, {"API secret", keys.secret}};
  }
  return {{"API key", keys.key},
          {"API secret", keys.secret},
          {"Bitstamp customer ID", keys.customerId}};
}

Response BitstampApi::Handle(const Request& request) {
  const std::string path = request.Path();
  try {
    Response response = route(request, path);
    // Today's Bitstamp signs what it answers to a signed request.
    if (context_.api == net::ApiGeneration::current)
      SignReply(request, response, DemoKeys().secret);
    return response;
  } catch (const std::exception& error) {
    // Nothing here is meant to throw; a request that still makes it fail gets the web server's
    // error page, as a crashed application behind it would give.
    context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", error.what()}});
    return Response::HtmlPage(500);
  }
}

Response BitstampApi::route(const Request& request, const std::string& path) {
  if (!path.starts_with(std::string(kApiPath) + "/") || !path.ends_with('/')) {
    return notFound(path, "unknown path");
  }
  const std::vector<std::string> segments = PathSegments(path.substr(kApiPath.size()));
  if (segments.empty() || segments.size() > 2) return notFound(path, "unknown path");
  const std::string& operation = segments[0];
  const std::string pair = segments.size() > 1 ? segments[1] : "";
  const BitstampMarket* market = pair.empty() ? nullptr : FindBitstampMarket(pair);
  // Which operations take a pair, and which take "all" for every pair.
  const bool withPair = operation == "ticker" || operation == "order_book" || operation == "buy" ||
                        operation == "sell";
  const bool optionalPair = operation == "user_transactions" || operation == "balance";
  const bool withoutPair = operation == "cancel_order" || operation == "order_status";
  const bool listsOpen = operation == "open_orders";
  if (!withPair && !optionalPair && !withoutPair && !listsOpen) {
    return notFound(path, "unknown path");
  }
  if ((withPair && pair.empty()) || (withoutPair && !pair.empty()) || (listsOpen && pair.empty())) {
    return notFound(path, "unknown path");
  }
  if (!pair.empty() && market == nullptr && !(listsOpen && pair == "all")) {
    return notFound(path, "unknown market " + pair);
  }

  const bool current = context_.api == net::ApiGeneration::current;
  // The public data is open to anyone: nothing of the request is checked, but today it takes GETs
  // alone.
  if ((operation == "ticker" || operation == "order_book") && current && request.method != "GET") {
    context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", "method not allowed"}});
    return Response::Json(
        BitstampErrorJson(R"("POST method not allowed for this request.")", "API0012"), 405);
  }
  if (operation == "ticker") return ticker(*market);
  if (operation == "order_book") return orderBook(*market);

  // Everything else is the account's: a form POST carrying the key, nonce and signature (today:
  // the X-Auth headers). A request of any other method or content type has no form, so it lacks
  // them.
  const FormFields form = IsFormPost(request) ? DecodeForm(request.body) : FormFields{};
  if (current) {
    if (auto refused = checkCurrent(request)) {
      context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", refused->reason}});
      return Response::Json(BitstampErrorJson(net::json::Quote(refused->reason), refused->code),
                            403);
    }
  } else if (auto refused = CheckBitstampAuth(form, DemoKeys(), nonces_)) {
    return reject(path, refused->reason, refused->code);
  }
  if (operation == "buy") return place(path, *market, Side::buy, form);
  if (operation == "sell") return place(path, *market, Side::sell, form);
  if (operation == "open_orders") return openOrders(market);
  if (operation == "cancel_order") return cancel(path, form);
  if (operation == "order_status") return orderStatus(path, form);
  if (operation == "user_transactions") return transactions(path, market, form);
  return balance(market);
}

std::optional<BitstampAuthError> BitstampApi::checkCurrent(const Request& request) {
  if (request.method != "POST") return BitstampAuthError{"Method not allowed", "API0012"};
  return CheckXAuth(ReadXAuthRequest(request), DemoKeys(), currentNonces_, NowMillis());
}

Response BitstampApi::ticker(const BitstampMarket& market) {
  return Response::Json(BitstampTickerJson(venue_.TickerOf(market.terms.Key()), market));
}

Response BitstampApi::orderBook(const BitstampMarket& market) {
  const std::string key = market.terms.Key();
  return Response::Json(BitstampBookJson(venue_.Book(key, Side::buy, kBookDepth),
                                         venue_.Book(key, Side::sell, kBookDepth), market,
                                         Clock::now()));
}

Response BitstampApi::place(const std::string& path, const BitstampMarket& market, Side side,
                            const FormFields& form) {
  const int priceDecimals = market.terms.priceDecimals;
  const int amountDecimals = market.terms.amountDecimals;
  std::optional<FormDecimal> amount, price;
  for (const auto& [field, target] :
       {std::pair<const char*, std::optional<FormDecimal>*>{"amount", &amount},
        {"price", &price}}) {
    const auto text = FormField(form, field);
    if (!text) {
      return refuse(path, BitstampFieldReason(field, "This field is required."),
                    std::string(field) + ": This field is required.");
    }
    *target = ReadFormDecimal(*text);
    if (!*target) {
      return refuse(path, BitstampFieldReason(field, "Enter a number."),
                    std::string(field) + ": Enter a number.");
    }
  }
  if (price->decimals > priceDecimals) {
    const std::string message =
        "Ensure that there are no more than " + std::to_string(priceDecimals) + " decimal places.";
    return refuse(path, BitstampFieldReason("price", message), "price: " + message);
  }
  // Amounts are kept to the market's decimals; a longer one is rounded to them.
  const double quantity = RoundTo(amount->value, amountDecimals);
  for (const auto& [field, value, decimals] :
       {std::tuple<const char*, double, int>{"amount", quantity, amountDecimals},
        {"price", price->value, priceDecimals}}) {
    if (value > 0) continue;
    const std::string message = "Ensure this value is greater than or equal to " +
                                FixedText(std::pow(10.0, -decimals), decimals) + ".";
    return refuse(path, BitstampFieldReason(field, message), std::string(field) + ": " + message);
  }
  const std::string minimum = "Minimum order size is " + market.minimum + ".";
  if (quantity * price->value < market.minimumValue) {
    return refuse(path, BitstampFieldReason("__all__", minimum), minimum);
  }
  auto placed = venue_.Place(market.terms.Key(), side, price->value, quantity);
  if (!placed) {
    switch (placed.error()) {
      case Refusal::insufficientFunds: {
        const bool buy = side == Side::buy;
        const std::string currency = buy ? market.terms.quote : market.terms.base;
        const int decimals = BitstampCurrencyDecimals(currency);
        const double need = buy ? quantity * price->value * (1 + context_.venue.feeRate) : quantity;
        const std::string message = "You need " + FixedText(RoundUpTo(need, decimals), decimals) +
                                    " " + currency + " to open that order. You have only " +
                                    FixedText(venue_.BalanceOf(currency).available, decimals) +
                                    " " + currency +
                                    " available. Check your account balance for details.";
        return refuse(path, BitstampFieldReason("__all__", message), message);
      }
      case Refusal::belowMinimum:
        return refuse(path, BitstampFieldReason("__all__", minimum), minimum);
      case Refusal::badPrice:
        return refuse(path, BitstampFieldReason("price", "Enter a valid price."),
                      "price: Enter a valid price.");
      default:
        return refuse(path, BitstampFieldReason("amount", "Enter a valid amount."),
                      "amount: Enter a valid amount.");
    }
  }
  if (context_.api == net::ApiGeneration::current) {
    return Response::Json(BitstampCurrentOrderJson(*placed, market, false, false));
  }
  return Response::Json(BitstampOrderJson(*placed, market));
}

Response BitstampApi::openOrders(const BitstampMarket* market) {
  std::vector<Order> orders = venue_.Orders();
  // The venue lists the newest first; Bitstamp lists open orders in the order they came.
  std::reverse(orders.begin(), orders.end());
  std::string json = "[";
  for (const Order& order : orders) {
    if (order.status != Status::open) continue;
    const BitstampMarket* of = BitstampMarketByKey(order.market);
    if (of == nullptr || (market != nullptr && of != market)) continue;
    if (json.size() > 1) json += ", ";
    json += context_.api == net::ApiGeneration::current
                ? BitstampCurrentOrderJson(order, *of, true, market == nullptr)
                : BitstampOrderJson(order, *of);
  }
  return Response::Json(json + "]");
}

Response BitstampApi::cancel(const std::string& path, const FormFields& form) {
  const auto id = FormField(form, "id");
  if (!id) {
    return refuse(path, BitstampFieldReason("id", "This field is required."),
                  "id: This field is required.");
  }
  const auto venueId = VenueOrderId(*id);
  auto cancelled = venueId ? venue_.Cancel(*venueId) : std::unexpected(Refusal::unknownOrder);
  const BitstampMarket* market = cancelled ? BitstampMarketByKey(cancelled->market) : nullptr;
  if (!cancelled || market == nullptr) {
    return refuse(path, R"("Order not found")", "Order not found");
  }
  if (context_.api == net::ApiGeneration::current) {
    return Response::Json(BitstampCurrentCancelJson(*cancelled, *market));
  }
  return Response::Json(BitstampCancelJson(*cancelled, *market));
}

Response BitstampApi::orderStatus(const std::string& path, const FormFields& form) {
  const auto id = FormField(form, "id");
  if (!id) {
    return refuse(path, BitstampFieldReason("id", "This field is required."),
                  "id: This field is required.");
  }
  const auto venueId = VenueOrderId(*id);
  const Order* order = venueId ? venue_.FindOrder(*venueId) : nullptr;
  const BitstampMarket* market = order != nullptr ? BitstampMarketByKey(order->market) : nullptr;
  if (market == nullptr) return refuse(path, R"("Order not found.")", "Order not found.");
  return Response::Json(BitstampOrderStatusJson(*order, venue_.Fills(), *market));
}

Response BitstampApi::transactions(const std::string& path, const BitstampMarket* market,
                                   const FormFields& form) {
  long offset = 0;
  long limit = kDefaultLimit;
  for (const auto& [field, target, most] :
       {std::tuple<const char*, long*, long>{"offset", &offset, 200000},
        {"limit", &limit, kMaximumLimit}}) {
    const auto text = FormField(form, field);
    if (!text) continue;
    const auto value = ReadWhole(*text);
    if (!value || *value > most || (*value == 0 && std::string_view(field) == "limit")) {
      return refuse(path, BitstampFieldReason(field, "Invalid " + std::string(field) + "."),
                    std::string(field) + ": Invalid " + field + ".");
    }
    *target = *value;
  }
  const std::string sort = FormField(form, "sort").value_or("desc");
  if (sort != "desc" && sort != "asc") {
    return refuse(path, BitstampFieldReason("sort", "Invalid sort."), "sort: Invalid sort.");
  }
  std::vector<Fill> fills = venue_.Fills();  // newest first
  if (sort == "asc") std::reverse(fills.begin(), fills.end());
  std::string json = "[";
  long skipped = 0, listed = 0;
  for (const Fill& fill : fills) {
    const BitstampMarket* of = BitstampMarketByKey(fill.market);
    if (of == nullptr || (market != nullptr && of != market)) continue;
    if (skipped++ < offset) continue;
    if (listed++ >= limit) break;
    if (json.size() > 1) json += ", ";
    json += BitstampTransactionJson(fill, *of);
  }
  return Response::Json(json + "]");
}

Response BitstampApi::balance(const BitstampMarket* market) {
  std::vector<const BitstampMarket*> markets;
  for (const auto& each : BitstampMarkets()) {
    if (market == nullptr || &each == market) markets.push_back(&each);
  }
  return Response::Json(BitstampBalanceJson(venue_.Balances(), markets, context_.venue.feeRate));
}

Response BitstampApi::refuse(const std::string& path, const std::string& reasonJson,
                             const std::string& reasonText) {
  context_.log.Write(kExchange, "refused", {{"path", path}, {"reason", reasonText}});
  return Response::Json(BitstampErrorJson(reasonJson));
}

Response BitstampApi::reject(const std::string& path, const std::string& reason,
                             const std::string& code) {
  context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", reason}});
  return Response::Json(BitstampErrorJson(net::json::Quote(reason), code));
}

Response BitstampApi::notFound(const std::string& path, const std::string& why) {
  context_.log.Write(kExchange, "rejected", {{"path", path}, {"reason", why}});
  return Response::HtmlPage(404);
}

std::unique_ptr<ExchangeApi> MakeBitstamp(Context& context) {
  return std::make_unique<BitstampApi>(context);
}

}  // namespace sim
