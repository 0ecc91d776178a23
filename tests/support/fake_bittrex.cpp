// The fake Bittrex: request checks, the small exchange behind the paths, and the replies in the
// shapes of Bittrex's documented v1.1 examples. The signature and the nonce rule are the
// simulator's (sim/bittrex/wire.h), written apart from the client's, so that a fault in the
// client's signing cannot hide behind a shared helper.
#include "support/fake_bittrex.h"

#include <algorithm>
#include <cstdio>

#include "sim/bittrex/wire.h"
#include "support/fake_numbers.h"

namespace testsupport {
namespace {

// Serves the fake's HTTP API from in-memory state that a test sets up and inspects. Handle turns
// each request into a Call and gives Serve three callbacks: Check to judge it, Refusal to word a
// problem, and Answer to pick the reply by path. Orders start in open_; Fill and Cancel take them
// out, into history_, cancelled_ or both, and the look-up in GetOrder searches all three. The
// test-facing methods lock mutex_ around that state, while Check, Answer and the methods under it
// take no lock of their own. A new path needs an entry in Known, its keys in ExpectedKeys and a
// branch in Answer.
constexpr std::string_view kApiBase = "/api/v1.1/";

// The documented example's members around the ones a test sets.
constexpr const char* kSummaryFormat =
    R"([{"MarketName": "%s", "High": %s, "Low": 0.01200000, "Volume": 3833.97619253,)"
    R"( "Last": %s, "BaseVolume": 47.03987026, "TimeStamp": "2014-07-09T07:22:16.72",)"
    R"( "Bid": 0.01271001, "Ask": 0.01291100, "OpenBuyOrders": 45, "OpenSellOrders": 45,)"
    R"( "PrevDay": 0.01229501, "Created": "2014-02-13T00:00:00", "DisplayMarketName": null}])";
constexpr const char* kBookBuy =
    R"([{"Quantity": 12.37000000, "Rate": 0.02525000}, {"Quantity": 3.00000000, "Rate": 0.02520000}])";
constexpr const char* kBookSell =
    R"([{"Quantity": 32.55412402, "Rate": 0.02540000}, {"Quantity": 60.00000000, "Rate": 0.02550000}])";

std::string Fixed8(double value) {
  return Fixed(value, 8);
}

// Turns an empty text into JSON null, which is how an open order's missing closing time is sent.
// Nothing is escaped, so the text must hold no quotes or backslashes.
std::string Quoted(const std::string& text) {
  return text.empty() ? "null" : "\"" + text + "\"";
}

// The query keys each path takes, in the order they must come.
std::vector<std::string> ExpectedKeys(const std::string& path) {
  if (path == "public/getmarkets") return {};
  if (path == "public/getticker" || path == "public/getmarketsummary") return {"market"};
  // Order matters here too: these keys are not alphabetical, unlike those of the signed paths
  // below.
  if (path == "public/getorderbook") return {"market", "type", "depth"};
  if (path == "market/buylimit" || path == "market/selllimit") {
    return {"apikey", "market", "nonce", "quantity", "rate"};
  }
  if (path == "market/cancel" || path == "account/getorder") return {"apikey", "nonce", "uuid"};
  // The listing paths market/getopenorders and account/getorderhistory end here. An unknown path
  // would too, which is why Check asks Known first.
  return {"apikey", "nonce"};
}

// The prefix alone decides: paths below "market/" and "account/" need a key, a nonce and a
// signature, and those below "public/" must come without a signature.
bool IsSigned(const std::string& path) {
  return path.starts_with("market/") || path.starts_with("account/");
}

bool Known(const std::string& path) {
  static const std::vector<std::string> paths{"public/getmarkets",       "public/getticker",
                                              "public/getmarketsummary", "public/getorderbook",
                                              "market/buylimit",         "market/selllimit",
                                              "market/cancel",           "market/getopenorders",
                                              "account/getorderhistory", "account/getorder"};
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The result is inserted as raw JSON, so callers pass a finished array, object or the word null,
// not plain text.
std::string Envelope(const std::string& result) {
  return R"({"success": true, "message": "", "result": )" + result + "}";
}

// Quantity, remaining and limit are stored as texts and written without quotes. They become JSON
// numbers with their digits kept, so "0.25000000" does not shrink to 0.25.
std::string OpenJson(const FakeBittrex::Order& o) {
  return R"({"Uuid": null, "OrderUuid": ")" + o.uuid + R"(", "Exchange": ")" + o.market +
         R"(", "OrderType": ")" + o.type + R"(", "Quantity": )" + o.quantity +
         R"(, "QuantityRemaining": )" + o.remaining + R"(, "Limit": )" + o.limit +
         R"(, "CommissionPaid": 0.00000000, "Price": 0.00000000, "PricePerUnit": null,)"
         R"( "Opened": ")" +
         o.opened +
         R"(", "Closed": null, "CancelInitiated": false, "ImmediateOrCancel": false,)"
         R"( "IsConditional": false, "Condition": null, "ConditionTarget": null})";
}

// The value traded so far, at the limit price: quantity "2.00000000" with "0.50000000" remaining
// at limit "0.01200000" gives 1.5 * 0.012, sent as "0.01800000". An untouched order gives
// "0.00000000".
std::string Executed(const FakeBittrex::Order& o) {
  return Fixed8((Number(o.quantity) - Number(o.remaining)) * Number(o.limit));
}

std::string HistoryJson(const FakeBittrex::Order& o) {
  // An order with nothing traded has no price per unit and sends null; otherwise the limit stands
  // in as the price, matching Executed.
  const bool traded = Number(o.quantity) > Number(o.remaining);
  return R"({"OrderUuid": ")" + o.uuid + R"(", "Exchange": ")" + o.market + R"(", "TimeStamp": ")" +
         o.closed + R"(", "OrderType": ")" + o.type + R"(", "Limit": )" + o.limit +
         R"(, "Quantity": )" + o.quantity + R"(, "QuantityRemaining": )" + o.remaining +
         R"(, "Commission": 0.00000000, "Price": )" + Executed(o) + R"(, "PricePerUnit": )" +
         (traded ? o.limit : "null") +
         R"(, "IsConditional": false, "Condition": null, "ConditionTarget": null,)"
         R"( "ImmediateOrCancel": false})";
}

// Serves orders from all three lists. Whether the order is open follows from its empty closing
// time, but an Order carries no mark of cancellation, so the caller has to pass that in.
std::string DetailJson(const FakeBittrex::Order& o, bool cancelled = false) {
  const bool open = o.closed.empty();
  return R"({"AccountId": null, "OrderUuid": ")" + o.uuid + R"(", "Exchange": ")" + o.market +
         R"(", "Type": ")" + o.type + R"(", "Quantity": )" + o.quantity +
         R"(, "QuantityRemaining": )" + o.remaining + R"(, "Limit": )" + o.limit +
         R"(, "Reserved": 0.00001000, "ReserveRemaining": 0.00001000,)"
         R"( "CommissionReserved": 0.00000002, "CommissionReserveRemaining": 0.00000002,)"
         R"( "CommissionPaid": 0.00000000, "Price": )" +
         Executed(o) + R"(, "PricePerUnit": null, "Opened": ")" + o.opened + R"(", "Closed": )" +
         Quoted(o.closed) + R"(, "IsOpen": )" + (open ? "true" : "false") +
         R"(, "Sentinel": "6c454604-22e2-4fb4-892e-179eede20972", "CancelInitiated": )" +
         (cancelled ? "true" : "false") +
         R"(, "ImmediateOrCancel": false, "IsConditional": false, "Condition": "NONE",)"
         R"( "ConditionTarget": null})";
}

}  // namespace

std::string FakeBittrexCall::Value(std::string_view name) const {
  return FormValue(query, name);
}

// Markets are (currency, base) pairs, so {"LTC", "BTC"} is the market "BTC-LTC". The server's
// handler keeps this pointer, so the object must stay where it is while the server runs.
FakeBittrex::FakeBittrex(Credentials credentials)
    : credentials_(std::move(credentials)),
      markets_{{"LTC", "BTC"}, {"ETH", "BTC"}, {"BTC", "USDT"}, {"XVG", "BTC"}},
      server_(*this, [this](const FakeRequest& request) { return Handle(request); }) {}

std::string FakeBittrex::BaseUrl() const {
  // Drops the final slash of kApiBase, giving a URL that ends in "/api/v1.1", to which a client
  // appends "/public/getticker" and the like.
  return server_.BaseUrl() + std::string(kApiBase.substr(0, kApiBase.size() - 1));
}

// Replaces the whole list. Orders already held stay as they are; only getmarkets and the market
// check in Place see the change.
void FakeBittrex::SetMarkets(std::vector<std::pair<std::string, std::string>> currencies) {
  std::lock_guard lock(mutex_);
  markets_ = std::move(currencies);
}

// Both texts go into the replies unquoted, so they must be valid JSON numbers. getticker sends
// only last; getmarketsummary sends both.
void FakeBittrex::SetTicker(const std::string& market, std::string last, std::string high) {
  std::lock_guard lock(mutex_);
  tickers_[market] = {std::move(last), std::move(high)};
}

void FakeBittrex::SetOrderBook(const std::string& market, const std::string& type,
                               std::string json) {
  std::lock_guard lock(mutex_);
  // Each side of a market has its own entry, keyed like "BTC-LTC buy". The JSON is the complete
  // result array and replaces the built-in levels.
  books_[market + " " + type] = std::move(json);
}

// Pads a counter to the last twelve digits, so a count of 7 ends in "-000000000007" and successive
// orders get different ids. It changes nextUuid_ without locking; AddOpenOrder and AddClosedOrder
// already hold mutex_ when they call it.
std::string FakeBittrex::NewUuid() {
  char text[64];
  std::snprintf(text, sizeof text, "0cb4c4e4-bdc7-4e13-8c13-%012llu",
                static_cast<unsigned long long>(nextUuid_++));
  return text;
}

std::string FakeBittrex::AddOpenOrder(const std::string& market, const std::string& type,
                                      const std::string& quantity, const std::string& limit,
                                      const std::string& opened) {
  std::lock_guard lock(mutex_);
  // The quantity is given twice because nothing has traded yet, so all of it remains. The empty
  // last field, the closing time, is what marks the order as open.
  Order order{NewUuid(), market, type, quantity, quantity, limit, opened, ""};
  open_.push_back(order);
  return order.uuid;
}

std::vector<FakeBittrex::Order> FakeBittrex::OpenOrders() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// Closes an open order and moves it to the history. What is left is given, not what traded:
// "0.00000000" means completely filled. Returns false and changes nothing when no open order has
// this uuid.
bool FakeBittrex::Fill(const std::string& uuid, const std::string& remaining,
                       const std::string& closed) {
  std::lock_guard lock(mutex_);
  auto order =
      std::find_if(open_.begin(), open_.end(), [&](const Order& o) { return o.uuid == uuid; });
  if (order == open_.end()) return false;
  // Copied before the erase below, which invalidates the iterator.
  Order done = *order;
  done.remaining = remaining;
  done.closed = closed;
  open_.erase(order);
  // Added at the front so that the history lists the latest closed order first.
  history_.push_front(std::move(done));
  return true;
}

// Records a partial trade but leaves the order open, unlike Fill. The new remainder shows in the
// open orders and the look-up, and makes a later Cancel put the order in the history.
bool FakeBittrex::Trade(const std::string& uuid, const std::string& remaining) {
  std::lock_guard lock(mutex_);
  for (Order& order : open_) {
    if (order.uuid != uuid) continue;
    order.remaining = remaining;
    return true;
  }
  return false;
}

std::string FakeBittrex::AddClosedOrder(const std::string& market, const std::string& type,
                                        const std::string& quantity, const std::string& limit,
                                        const std::string& closed) {
  std::lock_guard lock(mutex_);
  // Goes straight to the history without ever being open. Nothing remains, so it counts as fully
  // traded: quantity 2 at limit 0.01 shows a price of 0.02000000.
  Order order{NewUuid(), market, type, quantity, "0.00000000", limit, "2014-07-09T03:55:48.77",
              closed};
  history_.push_front(order);
  return order.uuid;
}

// Returns a copy, latest added first. The order is that of insertion; closing times are not
// compared.
std::vector<FakeBittrex::Order> FakeBittrex::History() const {
  std::lock_guard lock(mutex_);
  return {history_.begin(), history_.end()};
}

// Sets the time that later requests use, both as the opening time in Place and as the closing time
// in Cancel. Orders already held keep theirs.
void FakeBittrex::SetPlacedAt(std::string opened) {
  std::lock_guard lock(mutex_);
  placedAt_ = std::move(opened);
}

FakeResponse FakeBittrex::Refusal(const std::string& message) {
  return FakeResponse::Json(R"({"success": false, "message": ")" + message +
                            R"(", "result": null})");
}

FakeResponse FakeBittrex::Handle(const FakeRequest& request) {
  Call call;
  const std::string path = request.Path();
  // A path outside the API base is kept whole, so it matches no known path and Check refuses it.
  call.path = path.rfind(kApiBase, 0) == 0 ? path.substr(kApiBase.size()) : path;
  // Rebuilds the full URL from the raw target, since the signature covers the URL exactly as sent.
  // Using decoded fields here would break the comparison in Check.
  call.url = server_.BaseUrl() + request.target;
  const std::size_t mark = request.target.find('?');
  call.query = mark == std::string::npos
                   ? FormFields{}
                   : DecodeForm(std::string_view(request.target).substr(mark + 1));
  call.apisign = request.Header("apisign");
  // The callbacks capture the local call and request by reference, so they must run before Handle
  // returns.
  return Serve(
      {call.path}, call.path, call, [&] { return Check(request, call); },
      [](const std::string& problem) { return Refusal(problem); }, [&] { return Answer(call); });
}

// Returns the first problem found, or "" to accept. Form comes first, then key, nonce and
// signature, so a request refused for an earlier reason leaves lastNonce_ untouched.
std::string FakeBittrex::Check(const FakeRequest& request, const Call& call) {
  if (request.method != "GET") return "method " + request.method + ", want GET";
  if (!request.body.empty()) return "a body";
  if (request.Header("Accept") != "application/json") {
    return "accept \"" + request.Header("Accept") + "\"";
  }
  if (!Known(call.path)) return "unknown path";
  std::vector<std::string> keys;
  for (const auto& [key, value] : call.query) keys.push_back(key);
  // Compares the whole sequence, so a missing, extra, repeated or misplaced key is refused:
  // "nonce, apikey" fails where "apikey, nonce" passes.
  if (keys != ExpectedKeys(call.path)) return "unexpected query keys in " + call.url;
  if (!IsSigned(call.path)) {
    if (!call.apisign.empty()) return "a signature on a public request";
    return "";
  }
  if (call.Value("apikey") != credentials_.key) return "APIKEY_INVALID";
  const std::string nonce = call.Value("nonce");
  if (!Digits(nonce) || nonce[0] == '0' || !sim::bittrex_wire::NonceGrows(nonce, lastNonce_))
    return "NONCE_USED";
  // Stored before the signature is checked, so a wrongly signed request still moves the last nonce
  // on.
  lastNonce_ = nonce;
  if (call.apisign != sim::bittrex_wire::Signature(call.url, credentials_.secret))
    return "INVALID_SIGNATURE";
  return "";
}

FakeResponse FakeBittrex::Answer(const Call& call) {
  const std::string market = call.Value("market");
  if (call.path == "public/getmarkets") {
    std::string list = "[";
    for (const auto& [currency, base] : markets_) {
      // The list starts as "[", so a length above 1 means an entry is already there and a comma is
      // due.
      if (list.size() > 1) list += ", ";
      list += R"({"MarketCurrency": ")" + currency + R"(", "BaseCurrency": ")" + base +
              R"(", "MarketCurrencyLong": ")" + currency + R"(", "BaseCurrencyLong": ")" + base +
              R"(", "MinTradeSize": 0.01000000, "MarketName": ")" + base + "-" + currency +
              R"(", "IsActive": true, "Created": "2014-02-13T00:00:00"})";
    }
    return FakeResponse::Json(Envelope(list + "]"));
  }
  if (call.path == "public/getticker" || call.path == "public/getmarketsummary") {
    const auto set = tickers_.find(market);
    // A market without a set ticker gets the default prices, whether or not it is in markets_.
    const std::string last = set == tickers_.end() ? "0.01349998" : set->second.first;
    const std::string high = set == tickers_.end() ? "0.01350000" : set->second.second;
    if (call.path == "public/getticker") {
      return FakeResponse::Json(
          Envelope(R"({"Bid": 0.01271001, "Ask": 0.01291100, "Last": )" + last + "}"));
    }
    char body[1024];
    // The arguments follow the template's placeholders: market, high, then last. Text beyond 1023
    // characters is cut, so the inserted values must stay short.
    std::snprintf(body, sizeof body, kSummaryFormat, market.c_str(), high.c_str(), last.c_str());
    return FakeResponse::Json(Envelope(body));
  }
  if (call.path == "public/getorderbook") {
    const std::string type = call.Value("type");
    const auto set = books_.find(market + " " + type);
    if (set != books_.end()) return FakeResponse::Json(Envelope(set->second));
    // Only "sell" selects the sell side; other types get the buy levels.
    return FakeResponse::Json(Envelope(type == "sell" ? kBookSell : kBookBuy));
  }
  if (call.path == "market/buylimit") return Place(call, "LIMIT_BUY");
  if (call.path == "market/selllimit") return Place(call, "LIMIT_SELL");
  if (call.path == "market/cancel") return Cancel(call);
  if (call.path == "market/getopenorders") {
    std::string list = "[";
    for (const Order& order : open_) list += (list.size() > 1 ? ", " : "") + OpenJson(order);
    return FakeResponse::Json(Envelope(list + "]"));
  }
  if (call.path == "account/getorderhistory") {
    std::string list = "[";
    for (const Order& order : history_) list += (list.size() > 1 ? ", " : "") + HistoryJson(order);
    return FakeResponse::Json(Envelope(list + "]"));
  }
  // Check has let only known paths through, so what remains is account/getorder.
  return GetOrder(call);
}

FakeResponse FakeBittrex::Place(const Call& call, const std::string& type) {
  const std::string market = call.Value("market");
  // Names are built base first, so the pair {"LTC", "BTC"} matches "BTC-LTC" and not "LTC-BTC".
  // The check precedes NewUuid, so a refused order uses up no id.
  const bool known = std::any_of(markets_.begin(), markets_.end(),
                                 [&](const auto& m) { return m.second + "-" + m.first == market; });
  if (!known) return Refusal("INVALID_MARKET");
  // Quantity and rate are kept as the texts received and sent back unchanged. The order is not
  // matched against the book: it stays open until Fill or Cancel takes it out.
  Order order{NewUuid(),          market,    type, call.Value("quantity"), call.Value("quantity"),
              call.Value("rate"), placedAt_, ""};
  open_.push_back(order);
  return FakeResponse::Json(Envelope(R"({"uuid": ")" + order.uuid + R"("})"));
}

FakeResponse FakeBittrex::Cancel(const Call& call) {
  const std::string uuid = call.Value("uuid");
  auto order =
      std::find_if(open_.begin(), open_.end(), [&](const Order& o) { return o.uuid == uuid; });
  // Orders already filled or cancelled are no longer in open_, so cancelling one gets the same
  // refusal as an unknown uuid.
  if (order == open_.end()) return Refusal("ORDER_NOT_OPEN");
  Order done = *order;
  open_.erase(order);
  done.closed = placedAt_;
  // The history lists closed orders that traded; one cancelled untraded shows on look-up only.
  if (Number(done.remaining) < Number(done.quantity)) history_.push_front(done);
  // Must follow the copy into the history, since the move leaves done without its contents.
  cancelled_.push_back(std::move(done));
  return FakeResponse::Json(Envelope("null"));
}

// Looks through open, then closed, then cancelled orders and answers with the first match. Only
// the last list passes the cancelled mark to DetailJson.
FakeResponse FakeBittrex::GetOrder(const Call& call) const {
  const std::string uuid = call.Value("uuid");
  for (const Order& order : open_) {
    if (order.uuid == uuid) return FakeResponse::Json(Envelope(DetailJson(order)));
  }
  for (const Order& order : history_) {
    if (order.uuid == uuid) return FakeResponse::Json(Envelope(DetailJson(order)));
  }
  for (const Order& order : cancelled_) {
    if (order.uuid == uuid) return FakeResponse::Json(Envelope(DetailJson(order, true)));
  }
  return Refusal("INVALID_ORDER");
}

}  // namespace testsupport
