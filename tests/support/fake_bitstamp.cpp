// The fake Bitstamp: request checks, the small exchange behind the paths, and the replies in the
// shapes of Bitstamp's documented examples. The signature is recomputed by the simulator's
// Bitstamp rules (sim/bitstamp/wire.h), which are written apart from the client's signing, so
// that a fault there cannot hide behind a shared helper.
#include "support/fake_bitstamp.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "sim/bitstamp/wire.h"
#include "support/fake_numbers.h"

namespace testsupport {
namespace {

// Plays the exchange behind a client's HTTP requests: Handle takes the API base off the path,
// decodes the form and gives Serve three callbacks, which check the request, word a refusal and
// answer it. Answer picks a handler by the path's first segment, and the handlers read and change
// the same open orders and history that a test reaches through the public methods. Public methods
// that touch this state take mutex_ first, while Check, Answer and the handlers take no lock of
// their own. Nonces have to grow from request to request, so the order in which signed requests
// arrive matters.
constexpr std::string_view kApiBase = "/api/v2";
// The history's pages: the size Bitstamp sends unasked, the largest it sends, and the deepest
// offset it takes.
constexpr std::size_t kDefaultPage = 100;
// Both bounds are inclusive: History accepts a limit of 1000 and an offset of 200000, and refuses
// 1001 or 200001 with an error instead of cutting them down.
constexpr std::size_t kLargestPage = 1000;
constexpr std::size_t kDeepestOffset = 200000;

// Bitstamp's documented example replies.
constexpr const char* kTickerFormat =
    R"({"high": "%s", "last": "%s", "timestamp": "1523543610", "bid": "7675.00",)"
    R"( "vwap": "7369.00", "volume": "15671.15645338", "low": "6758.45", "ask": "7675.01",)"
    R"( "open": "6940.94"})";
// Sent as it stands for a market without a book of its own, so such markets all show the same best
// bid, 7679.39, and best ask, 7684.90.
constexpr const char* kOrderBook =
    R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456",)"
    R"( "bids": [["7679.39", "1.00000000"], ["7678.69", "3.29966991"]],)"
    R"( "asks": [["7684.90", "0.94800000"], ["7685.00", "1.81480172"]]})";

// quote is empty when the market's name could not be split; base then holds the whole name.
struct MarketPair {
  std::string base;
  std::string quote;
};

// "btceur" -> btc, eur; the fake knows Bitstamp's three-letter codes only.
MarketPair Split(const std::string& market) {
  // A name of another length stays whole, so substr(3) below is not reached with a text too short
  // for it.
  if (market.size() != 6) return {market, ""};
  return {market.substr(0, 3), market.substr(3)};
}

// The cast to unsigned char is needed because std::toupper is undefined for the negative values a
// plain char can hold.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "BTC/EUR", as Bitstamp names the pair of an order.
std::string CurrencyPair(const std::string& market) {
  const MarketPair pair = Split(market);
  return Upper(pair.base) + "/" + Upper(pair.quote);
}

// Six lower-case letters, as Bitstamp names its pairs.
bool IsPairName(std::string_view text) {
  // Capitals and digits fail the range test, so "BTCEUR" gets the 404 page from Answer.
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// True when the decimal nonce `a` is above `b` (an empty `b` is below everything).
bool NonceAbove(const std::string& a, const std::string& b) {
  // Compares the digits as text, so a long nonce cannot overflow an integer. Without leading zeros
  // the longer number is the larger: "1000" is above "999" by length, and "1001" is above "1000"
  // by text order. Check refuses leading zeros before it calls this.
  if (a.size() != b.size()) return a.size() > b.size();
  return a > b;
}

// The form names each path takes besides key, nonce and signature, by its first segment.
std::set<std::string> ExpectedNames(const std::string& operation) {
  // Check compares whole sets, so a missing name fails as well as a surplus one. An operation not
  // named here expects just the three signing names; an unknown one therefore passes this test and
  // meets the 404 page in Answer.
  std::set<std::string> names{"key", "nonce", "signature"};
  if (operation == "buy" || operation == "sell") names.insert({"amount", "price"});
  if (operation == "cancel_order") names.insert("id");
  return names;
}

// Sends every value as a JSON string, the id and type too. The texts go in without escaping, so
// they must hold no quote or backslash.
std::string OrderJson(const FakeBitstamp::OpenOrder& order) {
  return R"({"price": ")" + order.price + R"(", "currency_pair": ")" + CurrencyPair(order.market) +
         R"(", "client_order_id": "", "datetime": ")" + order.datetime + R"(", "amount": ")" +
         order.amount + R"(", "type": ")" + std::to_string(order.type) + R"(", "id": ")" +
         order.id + R"("})";
}

}  // namespace

std::string FakeBitstampCall::Value(std::string_view name) const {
  return FormValue(form, name);
}

// server_ is declared last and so built last: the other members exist before the handler that uses
// them through `this` can run.
FakeBitstamp::FakeBitstamp(Credentials credentials)
    : credentials_(std::move(credentials)),
      server_(*this, [this](const FakeRequest& request) { return Handle(request); }) {}

// Ends without a slash because the operation paths begin with one; Handle removes the same prefix
// again.
std::string FakeBitstamp::BaseUrl() const {
  return server_.BaseUrl() + std::string(kApiBase);
}

void FakeBitstamp::SetTicker(const std::string& market, std::string last, std::string high) {
  std::lock_guard lock(mutex_);
  tickers_[market] = {std::move(last), std::move(high)};
}

// The text is stored unparsed and replaces an earlier book of that market, so a test may also hand
// in a malformed one.
void FakeBitstamp::SetOrderBook(const std::string& market, std::string json) {
  std::lock_guard lock(mutex_);
  books_[market] = std::move(json);
}

std::string FakeBitstamp::AddOpenOrder(const std::string& market, int type, std::string price,
                                       std::string amount, std::string datetime) {
  std::lock_guard lock(mutex_);
  // PlaceOrder draws from the same counter, so ids rise in the order in which orders come in,
  // whichever way they come.
  OpenOrder order{std::to_string(nextOrderId_++),
                  market,
                  type,
                  std::move(price),
                  std::move(amount),
                  std::move(datetime)};
  open_.push_back(order);
  // The list took a copy, so the local order still holds its id here; moving it into the list
  // would lose the text.
  return order.id;
}

// Orders already open keep their datetime, since PlaceOrder copies the text into each order.
void FakeBitstamp::SetPlacingTime(std::string datetime) {
  std::lock_guard lock(mutex_);
  placingTime_ = std::move(datetime);
}

// Returns a copy made under the lock, a snapshot that later requests do not change.
std::vector<FakeBitstamp::OpenOrder> FakeBitstamp::OpenOrders() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void FakeBitstamp::AddTransaction(const std::string& market, std::string json) {
  std::lock_guard lock(mutex_);
  // Adding at the front keeps history_ newest first, which History relies on. The order is that of
  // the calls; a datetime inside the JSON plays no part.
  history_.emplace_front(market, std::move(json));
}

// Turns the order's texts into numbers, writes the trade and then shrinks or removes the order.
// Filling 0.1 of a btceur buy of 0.25 at 6900 gives eur -690 and btc 0.1, and leaves 0.15 open.
std::string FakeBitstamp::Fill(const std::string& id, const std::string& amount,
                               const std::string& datetime) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  const double left = Number(order->amount);
  // Capped at what is left: asking for 1 when 0.25 is open fills 0.25.
  const double filled = amount.empty() ? left : std::min(left, Number(amount));
  const double price = Number(order->price);
  const MarketPair pair = Split(order->market);
  const bool buy = order->type == 0;
  // A buy spends the quote currency and gains the base; a sell the other way round.
  std::string json = R"({"fee": "0.00", ")" + pair.base + "_" + pair.quote + R"(": ")" +
                     order->price + R"(", "datetime": ")" + datetime + R"(", ")" + pair.quote +
                     R"(": ")" + Fixed(buy ? -filled * price : filled * price, 8) +
                     R"(", "order_id": )" + order->id + R"(, ")" + pair.base + R"(": ")" +
                     Fixed(buy ? filled : -filled, 8) + R"(", "type": "2", "id": )" +
                     std::to_string(nextTransactionId_++);
  // A btceur trade gets just the usd zero and an ltcbtc trade gets both. Without the tests a
  // currency of the pair would appear twice in the object.
  if (pair.quote != "usd" && pair.base != "usd") json += R"(, "usd": 0)";
  if (pair.quote != "eur" && pair.base != "eur") json += R"(, "eur": 0)";
  json += "}";
  // Has to come before the erase, which destroys the order whose market is read here.
  history_.emplace_front(order->market, json);
  // On a full fill std::min made filled the very same number as left, so the difference is exactly
  // zero and no rounding rest keeps the order open.
  if (left - filled <= 0) {
    open_.erase(order);
  } else {
    // Kept as text because the replies send it as it stands; the next Fill parses it again.
    order->amount = Fixed(left - filled, 8);
  }
  return json;
}

std::vector<std::string> FakeBitstamp::Transactions() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> list;
  for (const auto& [market, json] : history_) list.push_back(json);
  return list;
}

// The reason goes in as raw JSON: plain text must bring its own quotes, as Handle adds them, while
// History passes a whole object.
FakeResponse FakeBitstamp::ErrorReply(const std::string& reasonJson) {
  return FakeResponse::Json(R"({"status": "error", "reason": )" + reasonJson + "}");
}

FakeResponse FakeBitstamp::Handle(const FakeRequest& request) {
  Call call;
  const std::string path = request.Path();
  // rfind from position 0 can match at the start alone, so this is a prefix test:
  // "/api/v2/buy/btceur/" becomes "/buy/btceur/", and a path outside the base stays whole.
  call.path = path.rfind(kApiBase, 0) == 0 ? path.substr(kApiBase.size()) : path;
  call.body = request.body;
  call.form = DecodeForm(request.body);
  return Serve(
      {call.path}, call.path, call, [&] { return Check(request, call); },
      [](const std::string& problem) { return ErrorReply("\"" + problem + "\""); },
      [&] { return Answer(call); });
}

// Returns the first problem found, or "" for a request that passes. The order counts, because a
// request refused before the nonce step leaves lastNonce_ untouched.
std::string FakeBitstamp::Check(const FakeRequest& request, const Call& call) {
  if (request.method != "POST") return "method " + request.method + ", want POST";
  // The value is compared whole, so one with a charset parameter after it is refused too.
  if (request.Header("Content-Type") != "application/x-www-form-urlencoded") {
    return "content type \"" + request.Header("Content-Type") + "\"";
  }
  const auto segments = sim::PathSegments(call.path);
  // Needed before segments[0] is read, here and in Answer.
  if (segments.empty()) return "no operation";
  std::set<std::string> names;
  std::string previous;
  for (const auto& [name, value] : call.form) {
    if (!names.insert(name).second) return "form name " + name + " repeated";
    // Comparing neighbours is enough to prove ascending order; a buy must send amount, key, nonce,
    // price, signature. Nothing sorts below the empty start value, so the first name passes.
    if (name < previous) return "form name " + name + " out of order";
    previous = name;
  }
  // The history takes its paging values or leaves them to Bitstamp's defaults.
  if (segments[0] == "user_transactions") {
    // Taking the optional names out leaves the three signing names for the comparison below. Their
    // values are checked later, in History.
    for (const char* name : {"limit", "offset", "sort"}) names.erase(name);
  }
  if (names != ExpectedNames(segments[0])) return "unexpected form names in " + call.body;
  // The public data is open to anyone: a request signed with empty credentials passes there.
  static const Credentials kPublic;
  const bool isPublic = segments[0] == "ticker" || segments[0] == "order_book";
  // A public request that does name a key is held to the fake's own credentials like any other.
  const Credentials& signer = isPublic && call.Value("key").empty() ? kPublic : credentials_;
  if (call.Value("key") != signer.key) return "API key not found";
  const std::string nonce = call.Value("nonce");
  // The tests for digits and a leading zero come first because NonceAbove is right for plain
  // decimals alone. Public and signed requests share one lastNonce_.
  if (!Digits(nonce) || nonce[0] == '0' || !NonceAbove(nonce, lastNonce_)) return "Invalid nonce";
  // The nonce is used up before the signature is looked at: after a request with nonce 5 and a
  // wrong signature, the next one needs at least 6.
  lastNonce_ = nonce;
  if (call.Value("signature") !=
      sim::BitstampSignature(nonce, {signer.key, signer.secret, signer.customerId})) {
    return "Invalid signature";
  }
  return "";
}

// Expects a call that Check has accepted, since it reads the first segment without testing that
// there is one.
FakeResponse FakeBitstamp::Answer(const Call& call) {
  const auto segments = sim::PathSegments(call.path);
  const std::string& operation = segments[0];
  const std::string market = segments.size() > 1 ? segments[1] : "";
  // Bitstamp's web server answers a pair it does not know with its 404 page.
  if (!market.empty() && market != "all" && !IsPairName(market)) return HtmlPage(404);
  if (operation == "ticker" && segments.size() == 2) {
    auto set = tickers_.find(market);
    const std::string last = set == tickers_.end() ? "7675.00" : set->second.first;
    const std::string high = set == tickers_.end() ? "8069.34" : set->second.second;
    char body[512];
    // The format names high before last, the reverse of the stored pair (last, high). Both are
    // texts, so a swap here would compile and exchange the prices.
    std::snprintf(body, sizeof body, kTickerFormat, high.c_str(), last.c_str());
    return FakeResponse::Json(body);
  }
  if (operation == "order_book" && segments.size() == 2) {
    auto set = books_.find(market);
    return FakeResponse::Json(set == books_.end() ? kOrderBook : set->second);
  }
  if ((operation == "buy" || operation == "sell") && segments.size() == 2) {
    return PlaceOrder(market, operation == "buy" ? 0 : 1, call);
  }
  if (operation == "cancel_order" && segments.size() == 1) return CancelOrder(call);
  if (operation == "open_orders" && segments.size() == 2) {
    // OpenOrderList takes an empty market as "no filter".
    return OpenOrderList(market == "all" ? "" : market);
  }
  if (operation == "user_transactions" && segments.size() <= 2) return History(market, call);
  return HtmlPage(404);
}

// Nothing is matched: the order stays open until Fill or CancelOrder takes it away. Price and
// amount are kept as sent, so the reply repeats them character for character.
FakeResponse FakeBitstamp::PlaceOrder(const std::string& market, int type, const Call& call) {
  OpenOrder order{std::to_string(nextOrderId_++), market,      type, call.Value("price"),
                  call.Value("amount"),           placingTime_};
  open_.push_back(order);
  return FakeResponse::Json(OrderJson(order));
}

FakeResponse FakeBitstamp::CancelOrder(const Call& call) {
  const std::string id = call.Value("id");
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return ErrorReply(R"("Order not found")");
  // Built before the erase, which destroys the order it reads. Unlike in OrderJson the values are
  // bare numbers, so price and amount must be valid JSON numbers.
  const std::string body = R"({"id": )" + order->id + R"(, "amount": )" + order->amount +
                           R"(, "price": )" + order->price + R"(, "type": )" +
                           std::to_string(order->type) + "}";
  open_.erase(order);
  return FakeResponse::Json(body);
}

FakeResponse FakeBitstamp::OpenOrderList(const std::string& market) const {
  std::string body = "[";
  for (const auto& order : open_) {
    if (!market.empty() && order.market != market) continue;
    // Longer than the "[" means an entry was already written; this holds even when the filter
    // skipped the first orders.
    if (body.size() > 1) body += ", ";
    body += OrderJson(order);
  }
  return FakeResponse::Json(body + "]");
}

FakeResponse FakeBitstamp::History(const std::string& market, const Call& call) const {
  // Bitstamp's paging: "limit" transactions (100 unless asked, at most 1000) after the first
  // "offset" ones, newest first unless "sort" is "asc".
  const std::string offsetText = call.Value("offset");
  const std::string limitText = call.Value("limit");
  const std::string sort = call.Value("sort").empty() ? "desc" : call.Value("sort");
  // Digits must pass before std::stoul runs, which throws on text without a number and would read
  // "12x" as 12.
  if ((!offsetText.empty() && !Digits(offsetText)) || (!limitText.empty() && !Digits(limitText)) ||
      (sort != "desc" && sort != "asc")) {
    return ErrorReply(R"({"__all__": ["Invalid paging values."]})");
  }
  const std::size_t offset = offsetText.empty() ? 0 : std::stoul(offsetText);
  const std::size_t limit = limitText.empty() ? kDefaultPage : std::stoul(limitText);
  if (limit == 0 || limit > kLargestPage || offset > kDeepestOffset) {
    return ErrorReply(R"({"__all__": ["Invalid paging values."]})");
  }
  std::vector<const std::string*> listed;
  // Filtering comes before paging, so offset counts the transactions of the requested market
  // alone. The pointers stay valid because history_ is not changed here.
  for (const auto& [of, json] : history_) {
    if (market.empty() || of == market) listed.push_back(&json);
  }
  // Reversed before the page is cut, so "asc" with limit 1 returns the oldest transaction.
  if (sort == "asc") std::reverse(listed.begin(), listed.end());
  std::string body = "[";
  // An offset past the end gives an empty list. The sum cannot overflow, as the checks above hold
  // it to 201000.
  for (std::size_t i = offset; i < listed.size() && i < offset + limit; ++i) {
    if (body.size() > 1) body += ", ";
    body += *listed[i];
  }
  return FakeResponse::Json(body + "]");
}

}  // namespace testsupport
