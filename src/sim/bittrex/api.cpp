/*
 * Answers Bittrex v1.1 requests from a simulated venue. Handle finds the route for the path, has
 * checkSigned vet the request if the route needs it, and calls the route's handler, which reads
 * the decoded query and returns a finished JSON envelope. Handlers resolve their market or order
 * through the shared lookups `market` and `order`, act on venue_, and leave the JSON of markets,
 * books and orders to bittrex_replies. Between requests the object carries the venue's state and
 * the last accepted nonce.
 */
#include "sim/bittrex/api.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "bittrex/endpoint.h"
#include "net/json_writer.h"

namespace sim {

namespace {

using bittrex_replies::Listing;
using bittrex_wire::Field;
using bittrex_wire::Number8;

constexpr std::string_view kApiBase = "/api/v1.1/";
constexpr const char* kExchange = "Bittrex";
// Bittrex refuses orders on BTC markets worth less than 50,000 satoshis.
constexpr double kDustLimit = 0.0005;

std::vector<Listing> DemoMarkets() {
  // Prices are quoted with 8 decimals everywhere but on the USD market, which has 3.
  return {
      {{"BTC", "USD", 43000.0, 3, 8, 0.0001}, "Bitcoin", "US Dollar", "2018-05-31T00:00:00"},
      {{"BTC", "USDT", 43000.0, 8, 8, 0.0005}, "Bitcoin", "Tether", "2015-12-11T06:31:40.633"},
      {{"LTC", "BTC", 0.0125, 8, 8, 0.01}, "Litecoin", "Bitcoin", "2014-02-13T00:00:00"},
      {{"ETH", "BTC", 0.052, 8, 8, 0.015}, "Ethereum", "Bitcoin", "2015-08-14T09:02:24.817"},
  };
}

// The venue needs only the trading terms; the long names and creation times stay in the listings
// for the replies.
std::vector<MarketTerms> TermsOf(const std::vector<Listing>& listings) {
  std::vector<MarketTerms> terms;
  for (const Listing& listing : listings) terms.push_back(listing.terms);
  return terms;
}

// Enough for a ladder of buys on every market and sells of what it buys.
std::map<std::string, double> DemoBalances() {
  return {{"BTC", 10.0}, {"USD", 250000.0}, {"USDT", 250000.0}, {"LTC", 1000.0}, {"ETH", 200.0}};
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Translates the venue's reasons into Bittrex's messages. The switch has no default, so a compiler
// that warns about unhandled enumerators can point at a newly added Refusal; a value without a
// case is answered with the last line.
std::string Message(Refusal refusal) {
  switch (refusal) {
    case Refusal::unknownMarket:
      return "INVALID_MARKET";
    case Refusal::badAmount:
      return "QUANTITY_INVALID";
    case Refusal::belowMinimum:
      return "MIN_TRADE_REQUIREMENT_NOT_MET";
    case Refusal::badPrice:
      return "RATE_INVALID";
    case Refusal::insufficientFunds:
      return "INSUFFICIENT_FUNDS";
    case Refusal::unknownOrder:
      return "INVALID_ORDER";
    case Refusal::notOpen:
      return "ORDER_NOT_OPEN";
  }
  return "INVALID_ORDER";
}

std::string SideText(Side side) {
  return side == Side::buy ? "buy" : "sell";
}

// Closed orders that traded, newest first by the time they closed: what the order history lists.
bool InHistory(const Order& order) {
  // An order for 2 that was cancelled after 0.5 traded is listed; one cancelled untouched is not.
  return order.status == Status::filled || (order.status == Status::cancelled && order.filled > 0);
}

// Joins items that are already JSON text into an array, without escaping them. A length above 1
// means something follows the bracket, so a comma is due: no items give "[]", two give "[a,b]".
std::string List(const std::vector<std::string>& items) {
  std::string list = "[";
  for (const std::string& item : items) {
    if (list.size() > 1) list += ',';
    list += item;
  }
  return list + "]";
}

}  // namespace

// Members are initialised in the order the class declares them, so listings_ must stay declared
// before venue_, whose terms are read from it.
BittrexApi::BittrexApi(Context& context)
    : log_(context.log),
      feeRate_(context.venue.feeRate),
      listings_(DemoMarkets()),
      venue_(kExchange, TermsOf(listings_), DemoBalances(), context.venue, Clock::now()) {}

// The table is built on the first call and shared by all instances. Paths must be written in lower
// case, because Handle compares them with the lower-cased request path; an entry with a capital
// letter would never match. The flag decides whether checkSigned runs before the handler.
const std::vector<BittrexApi::Route>& BittrexApi::Routes() {
  static const std::vector<Route> routes{
      {"public/getmarkets", false, &BittrexApi::getMarkets},
      {"public/getticker", false, &BittrexApi::getTicker},
      {"public/getmarketsummary", false, &BittrexApi::getMarketSummary},
      {"public/getorderbook", false, &BittrexApi::getOrderBook},
      {"market/buylimit", true, &BittrexApi::buyLimit},
      {"market/selllimit", true, &BittrexApi::sellLimit},
      {"market/cancel", true, &BittrexApi::cancel},
      {"market/getopenorders", true, &BittrexApi::getOpenOrders},
      {"account/getorderhistory", true, &BittrexApi::getOrderHistory},
      {"account/getorder", true, &BittrexApi::getOrder},
      {"account/getbalances", true, &BittrexApi::getBalances},
  };
  return routes;
}

Response BittrexApi::Handle(const Request& request) {
  const std::string full = request.Path();
  // A path outside the base becomes empty, which the search below never matches. The base itself
  // is compared as it stands; only what follows it may come in any case.
  const std::string path = full.starts_with(kApiBase) ? full.substr(kApiBase.size()) : "";
  // Bittrex takes its method names in any case.
  const auto route = std::find_if(Routes().begin(), Routes().end(), [&](const Route& r) {
    // "/api/v1.1/Public/GetTicker" is cut to "Public/GetTicker" and matches "public/getticker".
    return !path.empty() && Lower(path) == r.path;
  });
  if (route == Routes().end()) {
    log_.Write(kExchange, "rejected", {{"path", full}, {"reason", "unknown path"}});
    return Response::HtmlPage(404);
  }
  // Tested after the route, so an unknown path gets 404 whatever its method, and 405 means that
  // the path exists.
  if (request.method != "GET") {
    log_.Write(kExchange, "rejected",
               {{"path", route->path}, {"reason", "method " + request.method}});
    return Response::HtmlPage(405);
  }
  const Fields fields = bittrex_wire::DecodeQuery(request.Query());
  if (route->isSigned) {
    // Nothing in the venue has been touched yet, so a request that fails here has no effect beyond
    // its log line.
    if (const std::string problem = checkSigned(request, fields); !problem.empty()) {
      log_.Write(kExchange, "rejected", {{"path", route->path}, {"reason", problem}});
      return Response::Json(bittrex_replies::Refusal(problem));
    }
  }
  // The handler gets the table's spelling of the path, not the client's, so event lines name a
  // method in one way.
  return Response::Json((this->*route->answer)(route->path, fields));
}

// Returns the message of the first check that fails, so the order decides which problem a client
// hears of: a missing key before a missing signature, and a wrong key before a wrong signature.
std::string BittrexApi::checkSigned(const Request& request, const Fields& fields) {
  const std::string key = Field(fields, "apikey").value_or("");
  if (key.empty()) return "APIKEY_NOT_PROVIDED";
  const std::string apisign = request.Header("apisign");
  if (apisign.empty()) return "APISIGN_NOT_PROVIDED";
  if (key != kDemoKey) return "APIKEY_INVALID";
  // The text is made from the Host header and the request's target, not from the decoded fields,
  // so a client has to sign the query in the form it sends.
  const std::string text = bittrex_wire::SignedText(request.Header("Host"), request.target);
  if (!bittrex_wire::SignatureMatches(apisign, text, kDemoSecret)) return "INVALID_SIGNATURE";
  const std::string nonce = Field(fields, "nonce").value_or("");
  if (nonce.empty()) return "NONCE_NOT_PROVIDED";
  // Only a signed request moves the nonce on, so a forged one cannot block the next real one.
  if (!bittrex_wire::NonceGrows(nonce, lastNonce_)) return "NONCE_USED";
  // Reached only when all checks have passed. One value serves all signed routes, so a client must
  // draw the nonces for all of them from a single growing sequence.
  lastNonce_ = nonce;
  return "";
}

// Gives the log and the client the same message; the details go to the log only. The handlers that
// place and cancel orders use it, while those that merely read call bittrex_replies::Refusal and
// leave no line.
std::string BittrexApi::refuse(const std::string& path, const std::string& message,
                               sim::Fields details) {
  sim::Fields fields{{"path", path}, {"reason", message}};
  fields.insert(fields.end(), details.begin(), details.end());
  log_.Write(kExchange, "refused", fields);
  return bittrex_replies::Refusal(message);
}

// Gives a pointer into listings_, which is not changed after construction, so it stays valid as
// long as this object. `problem` is written only when the result is null.
const Listing* BittrexApi::market(const Fields& fields, std::string& problem) const {
  const std::string name = Upper(Field(fields, "market").value_or(""));
  if (name.empty()) {
    problem = "MARKET_NOT_PROVIDED";
    return nullptr;
  }
  for (const Listing& listing : listings_) {
    // The name is compared in Bittrex's form, quote currency first: "usd-btc" is raised to
    // "USD-BTC" and finds the listing with base BTC and quote USD.
    if (bittrex_wire::MarketName(listing.terms) == name) return &listing;
  }
  problem = "INVALID_MARKET";
  return nullptr;
}

// Tells two failures apart: text that is not a uuid gives UUID_INVALID, while a well-formed uuid
// that stands for no order of the venue gives INVALID_ORDER.
const Order* BittrexApi::order(const Fields& fields, std::string& problem) const {
  const std::string uuid = Field(fields, "uuid").value_or("");
  if (!bittrex_wire::IsUuid(uuid)) {
    problem = "UUID_INVALID";
    return nullptr;
  }
  const auto id = bittrex_wire::IdOfUuid(uuid);
  const Order* found = id ? venue_.FindOrder(*id) : nullptr;
  if (found == nullptr) problem = "INVALID_ORDER";
  return found;
}

// Orders carry the venue's market key, not Bittrex's name. A key the venue does not know is
// returned as it is, so a reply still has something to show.
std::string BittrexApi::nameOf(const std::string& key) const {
  const MarketTerms* terms = venue_.FindMarket(key);
  return terms == nullptr ? key : bittrex_wire::MarketName(*terms);
}

std::string BittrexApi::getMarkets(const std::string&, const Fields&) {
  return bittrex_replies::Success(bittrex_replies::Markets(listings_));
}

std::string BittrexApi::getTicker(const std::string&, const Fields& fields) {
  std::string problem;
  const Listing* listing = market(fields, problem);
  if (listing == nullptr) return bittrex_replies::Refusal(problem);
  // The venue is asked by terms.Key(); MarketName is for clients only, and the two must not be
  // swapped.
  return bittrex_replies::Success(bittrex_replies::TickerOf(venue_.TickerOf(listing->terms.Key())));
}

std::string BittrexApi::getMarketSummary(const std::string&, const Fields& fields) {
  std::string problem;
  const Listing* listing = market(fields, problem);
  if (listing == nullptr) return bittrex_replies::Refusal(problem);
  const std::string key = listing->terms.Key();
  constexpr std::size_t kCounted = 100;
  // The open-order counts in the summary are the sizes of the two book sides, each asked for with
  // a depth of kCounted.
  return bittrex_replies::Success(bittrex_replies::Summary(
      *listing, venue_.TickerOf(key), venue_.Book(key, Side::buy, kCounted).size(),
      venue_.Book(key, Side::sell, kCounted).size()));
}

std::string BittrexApi::getOrderBook(const std::string&, const Fields& fields) {
  std::string problem;
  const Listing* listing = market(fields, problem);
  if (listing == nullptr) return bittrex_replies::Refusal(problem);
  // The type has no default: a missing one becomes empty text and is refused like an unknown one.
  const std::string type = Lower(Field(fields, "type").value_or(""));
  if (type != "buy" && type != "sell" && type != "both") {
    return bittrex_replies::Refusal("TYPE_INVALID");
  }
  // Depth 20 unless asked otherwise, 100 at most; a depth that is no number gets the default.
  std::size_t depth = 20;
  const std::string asked = Field(fields, "depth").value_or("");
  int value = 0;
  const auto [end, error] = std::from_chars(asked.data(), asked.data() + asked.size(), value);
  // The whole text must be a number that fits an int. "50" gives 50, "500" is cut to 100, and "0"
  // and "-5" are raised to 1; "50x" stops short of the end and "99999999999" overflows, so both
  // keep 20.
  if (!asked.empty() && error == std::errc{} && end == asked.data() + asked.size()) {
    depth = static_cast<std::size_t>(std::clamp(value, 1, 100));
  }
  const std::string key = listing->terms.Key();
  // A side that was not asked for is not fetched. The result's shape follows the type: a bare
  // array for one side, an object holding both arrays for "both".
  const std::string buy =
      type == "sell" ? "" : bittrex_replies::BookSide(venue_.Book(key, Side::buy, depth));
  const std::string sell =
      type == "buy" ? "" : bittrex_replies::BookSide(venue_.Book(key, Side::sell, depth));
  if (type == "buy") return bittrex_replies::Success(buy);
  if (type == "sell") return bittrex_replies::Success(sell);
  return bittrex_replies::Success(R"({"buy":)" + buy + R"(,"sell":)" + sell + "}");
}

std::string BittrexApi::buyLimit(const std::string& path, const Fields& fields) {
  return limit(path, fields, Side::buy);
}

std::string BittrexApi::sellLimit(const std::string& path, const Fields& fields) {
  return limit(path, fields, Side::sell);
}

// Places a limit order for either side. Missing values are reported before unreadable ones, and
// the quantity before the rate; then come the market's minimum and the BTC value limit, and the
// venue has the last word. Nothing is placed until the earlier checks have passed.
std::string BittrexApi::limit(const std::string& path, const Fields& fields, Side side) {
  std::string problem;
  const Listing* listing = market(fields, problem);
  if (listing == nullptr) return refuse(path, problem);
  const MarketTerms& terms = listing->terms;
  const std::string quantityText = Field(fields, "quantity").value_or("");
  const std::string rateText = Field(fields, "rate").value_or("");
  if (quantityText.empty()) return refuse(path, "QUANTITY_NOT_PROVIDED");
  if (rateText.empty()) return refuse(path, "RATE_NOT_PROVIDED");
  const auto quantity = bittrex_wire::ReadAmount(quantityText);
  const auto rate = bittrex_wire::ReadAmount(rateText);
  if (!quantity || *quantity <= 0) return refuse(path, "QUANTITY_INVALID");
  if (!rate || *rate <= 0) return refuse(path, "RATE_INVALID");
  // Built only once both numbers are known to be good, so the refusals above are logged without
  // these details.
  const sim::Fields details{{"market", bittrex_wire::MarketName(terms)},
                            {"side", SideText(side)},
                            {"price", Number8(*rate)},
                            {"quantity", Number8(*quantity)}};
  if (*quantity < terms.minAmount) return refuse(path, "MIN_TRADE_REQUIREMENT_NOT_MET", details);
  // The product is the order's worth in the quote currency. On BTC-LTC at 0.0125, 0.03 LTC is
  // worth 0.000375 BTC and is refused; 0.05 LTC is worth 0.000625 and goes on.
  if (terms.quote == "BTC" && *quantity * *rate < kDustLimit) {
    return refuse(path, "DUST_TRADE_DISALLOWED_MIN_VALUE_50K_SAT", details);
  }
  auto placed = venue_.Place(terms.Key(), side, *rate, *quantity);
  if (!placed) return refuse(path, Message(placed.error()), details);
  // The client gets the venue's id dressed as a uuid; `order` turns it back when the client asks
  // for or cancels the order.
  const std::string uuid = bittrex_wire::UuidOf(placed->id);
  net::json::Writer w;
  w.BeginObject().Key("uuid").String(uuid).EndObject();
  return bittrex_replies::Success(w.Take().value_or("null"));
}

std::string BittrexApi::cancel(const std::string& path, const Fields& fields) {
  std::string problem;
  const Order* found = order(fields, problem);
  if (found == nullptr) return refuse(path, problem);
  // Written out before Cancel, so the refusal below need not read through `found` after the venue
  // has acted.
  const std::string uuid = bittrex_wire::UuidOf(found->id);
  auto cancelled = venue_.Cancel(found->id);
  if (!cancelled) return refuse(path, Message(cancelled.error()), {{"id", uuid}});
  return bittrex_replies::Success("null");
}

std::string BittrexApi::getOpenOrders(const std::string&, const Fields& fields) {
  std::string only;
  // The market is optional, and an empty "market=" counts as none. A name that is given but
  // unknown is refused rather than answered with an empty list.
  if (Field(fields, "market").value_or("") != "") {
    std::string problem;
    const Listing* listing = market(fields, problem);
    if (listing == nullptr) return bittrex_replies::Refusal(problem);
    only = listing->terms.Key();
  }
  std::vector<Order> orders = venue_.Orders();
  std::reverse(orders.begin(), orders.end());  // the oldest first
  std::vector<std::string> items;
  for (const Order& o : orders) {
    // An empty `only` lets the open orders of all markets through.
    if (o.status != Status::open || (!only.empty() && o.market != only)) continue;
    items.push_back(bittrex_replies::OpenOrder(o, nameOf(o.market)));
  }
  return bittrex_replies::Success(List(items));
}

std::string BittrexApi::getOrderHistory(const std::string&, const Fields& fields) {
  std::string only;
  if (Field(fields, "market").value_or("") != "") {
    std::string problem;
    const Listing* listing = market(fields, problem);
    if (listing == nullptr) return bittrex_replies::Refusal(problem);
    only = listing->terms.Key();
  }
  std::vector<Order> orders;
  for (Order& o : venue_.Orders()) {
    // Moving the order out relies on Orders() handing over a list of its own; were it to return a
    // reference to the venue's orders, this would empty them.
    if (InHistory(o) && (only.empty() || o.market == only)) orders.push_back(std::move(o));
  }
  // Later closing times come first; being stable, the sort leaves orders closed at the same moment
  // in the sequence the venue gave.
  std::stable_sort(orders.begin(), orders.end(),
                   [](const Order& a, const Order& b) { return a.done > b.done; });
  std::vector<std::string> items;
  for (const Order& o : orders) items.push_back(bittrex_replies::ClosedOrder(o, nameOf(o.market)));
  return bittrex_replies::Success(List(items));
}

std::string BittrexApi::getOrder(const std::string&, const Fields& fields) {
  std::string problem;
  const Order* found = order(fields, problem);
  if (found == nullptr) return bittrex_replies::Refusal(problem);
  return bittrex_replies::Success(bittrex_replies::Detail(*found, nameOf(found->market), feeRate_));
}

std::string BittrexApi::getBalances(const std::string&, const Fields&) {
  net::json::Writer w;
  w.BeginArray();
  for (const auto& [currency, balance] : venue_.Balances()) {
    w.BeginObject();
    w.Key("Currency").String(currency);
    // The total includes what open orders hold: with 9 BTC available and 1 held, Balance is 10 and
    // Available 9.
    w.Key("Balance").Raw(Number8(balance.available + balance.held));
    w.Key("Available").Raw(Number8(balance.available));
    w.Key("Pending").Raw(Number8(0));
    w.Key("CryptoAddress").Null();
    w.EndObject();
  }
  w.EndArray();
  return bittrex_replies::Success(w.Take().value_or("[]"));
}

std::vector<std::pair<std::string, std::string>> BittrexApi::Exports(
    const std::string& httpBase) const {
  return {{bittrex::kRestEndpoint.variable, httpBase + "/api/v1.1"}};
}

std::vector<std::pair<std::string, std::string>> BittrexApi::Credentials() const {
  return {{"API key", kDemoKey}, {"API secret", kDemoSecret}};
}

// The object keeps a reference to the context's log, which must therefore outlive it.
std::unique_ptr<ExchangeApi> MakeBittrex(Context& context) {
  return std::make_unique<BittrexApi>(context);
}

}  // namespace sim
