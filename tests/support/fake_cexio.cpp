// The fake CEX.IO: request checks, the small exchange behind the paths, and the replies in the
// shapes of CEX.IO's documented examples. The signature and the nonce rule are the simulator's
// (sim/cexio/wire.h), written apart from the client's signing, so that a fault there cannot hide
// behind a shared helper, and kept in one place for the fake and the simulator.
#include "support/fake_cexio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "sim/bitstamp/wire.h"
#include "sim/cexio/wire.h"
#include "support/fake_numbers.h"

namespace testsupport {
namespace {

// BaseUrl() appends this and Handle() strips it. The trailing slash belongs to it, so
// "/api/ticker/BTC/USD" becomes "ticker/BTC/USD" with no leading slash.
constexpr std::string_view kApiBase = "/api/";

// CEX.IO's documented example replies.
constexpr const char* kTickerFormat =
    R"({"timestamp": "1523544161", "low": "6734", "high": "%s", "last": "%s",)"
    R"( "volume": "1669.39889875", "volume30d": "36675.76574049", "bid": 7617.8, "ask": 7620.8})";
// Sent unchanged for a pair without a book of its own, so its "pair" member reads BTC:USD even
// when ETH/EUR was asked for.
constexpr const char* kOrderBook =
    R"({"timestamp": 1513173506, "bids": [[7572.3, 0.04], [7572.0, 2.401]],)"
    R"( "asks": [[7603.3, 2.08128], [7603.4, 0.3]], "pair": "BTC:USD", "id": 158217212,)"
    R"( "sell_total": "1299.73578729", "buy_total": "10006393.37"})";

// Decides in Check() which rules apply: GET without a body here, a signed form POST for any other
// operation.
bool IsPublic(const std::string& operation) {
  return operation == "currency_limits" || operation == "ticker" || operation == "order_book";
}

// The form names each private path takes besides key, nonce and signature.
std::set<std::string> ExpectedNames(const std::string& operation) {
  // Check() compares this set as a whole, so a missing name fails just as an extra one does. An
  // unknown operation is held to the three common names and, once past Check(), gets its 404 from
  // Answer().
  std::set<std::string> names{"key", "nonce", "signature"};
  if (operation == "place_order") names.insert({"amount", "price", "type"});
  if (operation == "cancel_order") names.insert("id");
  return names;
}

// The texts are spliced in without JSON escaping, so ids, symbols and numbers must not contain
// quotes or backslashes. Numbers and the time go out as JSON strings here.
std::string OrderJson(const FakeCexIo::OpenOrder& order) {
  return R"({"id": ")" + order.id + R"(", "time": ")" + order.time + R"(", "type": ")" + order.type +
         R"(", "price": ")" + order.price + R"(", "amount": ")" + order.amount +
         R"(", "pending": ")" + order.pending + R"(", "symbol1": ")" + order.symbol1 +
         R"(", "symbol2": ")" + order.symbol2 + R"("})";
}

// The form names an archive request may carry besides key, nonce and signature.
const std::set<std::string> kArchiveNames{"dateFrom",       "dateTo", "lastTxDateFrom",
                                          "lastTxDateTo",   "limit",  "status"};

// "2017-12-01T15:00:00.000Z" for whole seconds since 1970, as the archive writes its times.
std::string IsoTime(std::int64_t seconds) {
  // Flooring to days, rather than truncating, keeps the time of day non-negative for times before
  // 1970 too. For example, 1512140400 is day 17501 plus 54000 s, which gives
  // 2017-12-01T15:00:00.000Z.
  const std::chrono::sys_seconds time{std::chrono::seconds(seconds)};
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.000Z", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

// The value of `status` in an archived record, as the fake wrote or was given it.
std::string StatusOf(const std::string& json) {
  // The searched text includes both quotes around the status, so "d" does not match inside "cd".
  // It also needs exactly one space after the colon. A record written otherwise gets the status
  // "", and Archive() then lists it only for requests that name no status.
  for (const char* status : {"d", "cd", "c"}) {
    if (json.find(R"("status": ")" + std::string(status) + '"') != std::string::npos) return status;
  }
  return "";
}

// A closed order as the archive lists it: executed in full (status "d"), or cancelled after
// `executed` of it was executed ("cd").
std::string ArchivedJson(const FakeCexIo::OpenOrder& order, const std::string& status = "d",
                         const std::string& executed = "",
                         const std::string& placed = "2017-12-01T14:59:00.356Z",
                         const std::string& traded = "2017-12-01T15:00:00.361Z") {
  // The symbols are part of the member names below: for BTC/USD the record has "ta:USD",
  // "a:BTC:cds" and "f:USD:cds".
  const std::string& s1 = order.symbol1;
  const std::string& s2 = order.symbol2;
  // An empty `executed` stands for the whole amount, which is how the fills call this. With amount
  // 0.5, price 7000 and `executed` 0.2, 0.3 remains and the total is 1400. With `executed` empty,
  // nothing remains and the total is 3500.
  const std::string done = executed.empty() ? order.amount : executed;
  const std::string remains = Fixed(Number(order.amount) - Number(done), 8);
  const std::string total = Fixed(Number(done) * Number(order.price), 2);
  return R"({"id": ")" + order.id + R"(", "type": ")" + order.type +
         R"(", "time": ")" + placed + R"(", "lastTxTime": ")" + traded +
         R"(", "lastTx": "22347875", "pos": null, "status": ")" +
         status + R"(", "symbol1": ")" + s1 + R"(", "symbol2": ")" + s2 + R"(", "amount": ")" +
         order.amount + R"(", "price": ")" + order.price + R"(", "fa:)" + s2 +
         R"(": "0.00", "ta:)" + s2 + R"(": ")" + total + R"(", "remains": ")" + remains +
         R"(", "a:)" + s1 + R"(:cds": ")" + done + R"(", "a:)" + s2 + R"(:cds": ")" + total +
         R"(", "f:)" + s2 +
         R"(:cds": "0.00", "tradingFeeMaker": "0", "tradingFeeTaker": "0.2",)"
         R"( "tradingFeeStrategy": "Promo000Maker", "orderId": ")" +
         order.id + R"("})";
}

}  // namespace

std::string FakeCexIoCall::Value(std::string_view name) const {
  return FormValue(form, name);
}

// The handler captures `this` and can run on the server's thread once server_ exists, so the state
// it reads has to be initialized before that member.
FakeCexIo::FakeCexIo(Credentials credentials)
    : credentials_(std::move(credentials)),
      pairs_{{"BTC", "USD"}, {"BTC", "EUR"}, {"ETH", "USD"},
             {"ETH", "EUR"}, {"ETH", "BTC"}, {"LTC", "EUR"}},
      server_(*this, [this](const FakeRequest& request) { return Handle(request); }) {}

std::string FakeCexIo::BaseUrl() const {
  return server_.BaseUrl() + std::string(kApiBase);
}

// The setters lock because the test calls them on its own thread while the server may be answering
// on another.
void FakeCexIo::SetPairs(std::vector<std::pair<std::string, std::string>> pairs) {
  std::lock_guard lock(mutex_);
  pairs_ = std::move(pairs);
}

// Stored as (last, high), the order in which Answer() takes them apart. A second call for the same
// pair replaces the first.
void FakeCexIo::SetTicker(const std::string& pair, std::string last, std::string high) {
  std::lock_guard lock(mutex_);
  tickers_[pair] = {std::move(last), std::move(high)};
}

// The text is sent back as it stands, with no check that it is valid JSON.
void FakeCexIo::SetOrderBook(const std::string& pair, std::string json) {
  std::lock_guard lock(mutex_);
  books_[pair] = std::move(json);
}

std::string FakeCexIo::AddOpenOrder(const std::string& symbol1, const std::string& symbol2,
                                    const std::string& type, std::string price,
                                    std::string amount) {
  std::lock_guard lock(mutex_);
  // The initializers follow the member order of OpenOrder. The amount is given twice because
  // nothing is executed yet, so "pending" starts equal to "amount"; that is why it is copied and
  // not moved. The id comes from the counter that PlaceOrder() also uses, so ids from the two ways
  // never collide.
  OpenOrder order{std::to_string(nextOrderId_++),
                  symbol1,
                  symbol2,
                  type,
                  std::move(price),
                  amount,
                  amount,
                  placingTime_};
  // Copied, not moved, since the id is still returned from `order` below.
  open_.push_back(order);
  return order.id;
}

std::vector<FakeCexIo::OpenOrder> FakeCexIo::OpenOrders() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void FakeCexIo::SetPlacingTime(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  // Orders already open keep the time they were given; the text is copied into each order when it
  // is added.
  placingTime_ = std::to_string(ms);
}

std::string FakeCexIo::Fill(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  // The record has to be built, and the pair's key read, before the erase below, which invalidates
  // the iterator.
  std::string json = ArchivedJson(*order);
  // Without times the order passes any date bounds in Archive(), although its JSON does show the
  // default times.
  archive_[order->symbol1 + "/" + order->symbol2].push_front({json, "d", {}, {}});
  open_.erase(order);
  return json;
}

std::string FakeCexIo::FillAt(const std::string& id, std::int64_t placed, std::int64_t traded) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  // The same two times go into the record's text and into the fields that Archive() compares, so
  // what a client reads agrees with how the order was filtered.
  std::string json = ArchivedJson(*order, "d", "", IsoTime(placed), IsoTime(traded));
  archive_[order->symbol1 + "/" + order->symbol2].push_front({json, "d", placed, traded});
  open_.erase(order);
  return json;
}

std::string FakeCexIo::CancelInPart(const std::string& id, const std::string& executed) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  // An empty `executed` would count as the full amount, giving a "cd" record with nothing
  // remaining.
  std::string json = ArchivedJson(*order, "cd", executed);
  archive_[order->symbol1 + "/" + order->symbol2].push_front({json, "cd", {}, {}});
  open_.erase(order);
  return json;
}

std::string FakeCexIo::CancelInPartAt(const std::string& id, const std::string& executed,
                                      std::int64_t placed, std::int64_t traded) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  // Joins the "cd" status of CancelInPart() with the known times of FillAt(), so date bounds apply
  // to this order.
  std::string json = ArchivedJson(*order, "cd", executed, IsoTime(placed), IsoTime(traded));
  archive_[order->symbol1 + "/" + order->symbol2].push_front({json, "cd", placed, traded});
  open_.erase(order);
  return json;
}

void FakeCexIo::AddArchived(const std::string& pair, std::string json) {
  std::lock_guard lock(mutex_);
  // Read before the next line moves the text away.
  const std::string status = StatusOf(json);
  archive_[pair].push_front({std::move(json), status, {}, {}});
}

// A `most` of 0 turns the limit off. Requests that arrive while it is off are not recorded, so
// they do not weigh on a limit set later.
void FakeCexIo::LimitRequests(std::size_t most, std::int64_t window) {
  std::lock_guard lock(mutex_);
  limit_ = most;
  window_ = window;
}

void FakeCexIo::SetTime(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  // The clock moves only through this call. OverLimit() drops old entries from the front alone,
  // which relies on the times not going backwards.
  now_ = seconds;
}

std::size_t FakeCexIo::RateLimited() const {
  std::lock_guard lock(mutex_);
  return rateLimited_;
}

bool FakeCexIo::OverLimit() {
  // Example with a limit of 2 and a window of 10: calls at times 0, 0 and 5 are allowed, allowed
  // and refused. At time 10 both entries from 0 have left, since an entry exactly `window_` old no
  // longer counts. Only the refused one from 5 remains, so the next call is allowed.
  if (limit_ == 0) return false;
  while (!requests_.empty() && requests_.front() <= now_ - window_) requests_.pop_front();
  // Judged before this request is added, so exactly `limit_` requests fit in a window.
  const bool over = requests_.size() >= limit_;
  // Recorded even when refused, so a client that keeps retrying keeps itself over the limit.
  requests_.push_back(now_);
  if (over) ++rateLimited_;
  return over;
}

FakeResponse FakeCexIo::ErrorReply(const std::string& text) {
  // The text is inserted unescaped, so it must not contain quotes or backslashes.
  return FakeResponse::Json(R"({"error": ")" + text + R"("})");
}

FakeResponse FakeCexIo::Handle(const FakeRequest& request) {
  Call call;
  call.method = request.method;
  const std::string path = request.Path();
  // A path outside the API base is kept whole, so it still shows up recognizably among the
  // recorded calls.
  call.path = path.rfind(kApiBase, 0) == 0 ? path.substr(kApiBase.size()) : path;
  call.body = request.body;
  call.form = DecodeForm(request.body);
  // Serve() gets the checks, the error shape and the answer as callables, and applies the scripted
  // behaviour around them. The lambdas refer to locals of this method, and none of them takes
  // mutex_ itself.
  return Serve(
      {call.path}, call.path, call, [&] { return Check(request, call); },
      [](const std::string& problem) { return ErrorReply(problem); }, [&] { return Answer(call); });
}

std::string FakeCexIo::Check(const FakeRequest& request, const Call& call) {
  const auto segments = sim::PathSegments(call.path);
  // Answer() reads the first segment without testing for one, so it depends on this refusal.
  if (segments.empty()) return "no operation";
  // Public paths end here: they need no key, nonce or signature, and their form is not looked at.
  if (IsPublic(segments[0])) {
    if (request.method != "GET") return "method " + request.method + ", want GET";
    if (!request.body.empty()) return "a body on a GET";
    return "";
  }
  if (request.method != "POST") return "method " + request.method + ", want POST";
  // An exact comparison: a content type with a charset parameter added is refused.
  if (request.Header("Content-Type") != "application/x-www-form-urlencoded") {
    return "content type \"" + request.Header("Content-Type") + "\"";
  }
  std::set<std::string> names;
  std::string previous;
  for (const auto& [name, value] : call.form) {
    // Tested before the order, so a repeated name is reported as repeated. The order is by bytes,
    // which puts "dateFrom" before "key" and "key" before "lastTxDateFrom".
    if (!names.insert(name).second) return "form name " + name + " repeated";
    if (name < previous) return "form name " + name + " out of order";
    previous = name;
  }
  if (segments[0] == "archived_orders") {
    // These names are optional, so they are taken out before the exact comparison; what is left
    // must be the three common names.
    for (const std::string& name : kArchiveNames) names.erase(name);
  }
  if (names != ExpectedNames(segments[0])) return "unexpected form names in " + call.body;
  if (call.Value("key") != credentials_.key) return "Invalid API key";
  const std::string nonce = call.Value("nonce");
  // Comes before the signature, so a request wrong in both is reported for its nonce.
  if (!nonces_.Take(nonce)) return "Nonce must be incremented";
  // Exactly the upper-case digits the client is to send.
  if (call.Value("signature") !=
      sim::cexio::Signature(nonce, credentials_.userName, credentials_.key, credentials_.secret)) {
    return "Invalid Signature";
  }
  if (segments[0] == "archived_orders") {
    const std::string status = call.Value("status");
    bool digits = true;
    for (const std::string& name : kArchiveNames) {
      // An empty bound counts as not sent. The others must be digits because Archive() hands them
      // to std::stoll, which throws on text that is not a number.
      if (name != "status" && !call.Value(name).empty()) digits = digits && Digits(call.Value(name));
    }
    // A range needs both ends, and at least one of the two ranges must be complete: "dateFrom"
    // with "dateTo" passes, "dateFrom" with "lastTxDateTo" does not.
    const bool placed = !call.Value("dateFrom").empty() && !call.Value("dateTo").empty();
    const bool traded = !call.Value("lastTxDateFrom").empty() && !call.Value("lastTxDateTo").empty();
    if ((status != "" && status != "d" && status != "c" && status != "cd") || !digits ||
        !(placed || traded)) {
      return "Invalid archive query " + call.body;
    }
  }
  return "";
}

FakeResponse FakeCexIo::Answer(const Call& call) {
  const auto segments = sim::PathSegments(call.path);
  const std::string& operation = segments[0];
  // Three segments mean operation/symbol1/symbol2. The joined "BTC/USD" is the key of tickers_,
  // books_ and archive_.
  const bool paired = segments.size() == 3;
  const std::string pair = paired ? segments[1] + "/" + segments[2] : "";
  // Done before the operation is looked at, so an unlisted pair gets the same refusal on each path
  // that names one.
  if (paired && std::find(pairs_.begin(), pairs_.end(), std::pair{segments[1], segments[2]}) ==
                    pairs_.end()) {
    return ErrorReply("Invalid Symbols Pair");
  }
  if (operation == "currency_limits" && segments.size() == 1) return Limits();
  if (operation == "ticker" && paired) {
    auto set = tickers_.find(pair);
    const std::string last = set == tickers_.end() ? "7621.7" : set->second.first;
    const std::string high = set == tickers_.end() ? "7950.8" : set->second.second;
    char body[512];
    // The format has "high" ahead of "last", the reverse of how the pair is stored. Text beyond
    // the buffer would be cut off, leaving broken JSON.
    std::snprintf(body, sizeof body, kTickerFormat, high.c_str(), last.c_str());
    return FakeResponse::Json(body);
  }
  if (operation == "order_book" && paired) {
    auto set = books_.find(pair);
    return FakeResponse::Json(set == books_.end() ? kOrderBook : set->second);
  }
  if (operation == "place_order" && paired) return PlaceOrder(segments[1], segments[2], call);
  if (operation == "cancel_order" && segments.size() == 1) return CancelOrder(call);
  // Without a pair in the path `pair` is empty, which OpenOrderList() takes as no filter.
  if (operation == "open_orders" && (paired || segments.size() == 1)) return OpenOrderList(pair);
  if (!IsPublic(operation) && OverLimit()) return ErrorReply("Rate limit exceeded");
  if (operation == "archived_orders" && paired) return Archive(pair, call);
  // Also reached by a known operation with the wrong number of segments, such as a ticker without
  // a pair.
  return HtmlPage(404);
}

FakeResponse FakeCexIo::PlaceOrder(const std::string& symbol1, const std::string& symbol2,
                                   const Call& call) {
  const std::string type = call.Value("type");
  // Only the type is checked. Neither the lot size and price bounds that Limits() reports nor any
  // balance is enforced.
  if (type != "buy" && type != "sell") return ErrorReply("Invalid order type");
  // The price stays as the client sent it, while the amount is rewritten with 8 decimals: "0.5" is
  // held and answered as "0.50000000".
  OpenOrder order{std::to_string(nextOrderId_++),
                  symbol1,
                  symbol2,
                  type,
                  call.Value("price"),
                  Fixed(Number(call.Value("amount")), 8),
                  Fixed(Number(call.Value("amount")), 8),
                  placingTime_};
  open_.push_back(order);
  // The documented reply to a placed order names no pair.
  return FakeResponse::Json(R"({"complete": false, "id": ")" + order.id +
                            R"(", "time": )" + order.time + R"(, "pending": ")" + order.pending +
                            R"(", "amount": ")" + order.amount + R"(", "type": ")" + order.type +
                            R"(", "price": ")" + order.price + R"("})");
}

FakeResponse FakeCexIo::CancelOrder(const Call& call) {
  const std::string id = call.Value("id");
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return ErrorReply("Error: Order not found");
  // The order leaves no trace in the archive; a test that wants a cancelled order listed there
  // uses CancelInPart().
  open_.erase(order);
  return FakeResponse::Json("true");
}

FakeResponse FakeCexIo::OpenOrderList(const std::string& pair) const {
  std::string body = "[";
  for (const auto& order : open_) {
    if (!pair.empty() && order.symbol1 + "/" + order.symbol2 != pair) continue;
    // A size above 1 means an order already follows the opening bracket, so a skipped order leaves
    // no stray comma.
    if (body.size() > 1) body += ", ";
    body += OrderJson(order);
  }
  return FakeResponse::Json(body + "]");
}

FakeResponse FakeCexIo::Archive(const std::string& pair, const Call& call) const {
  const std::string status = call.Value("status");
  // A bound that is not sent bounds nothing; one that is bounds the orders whose time is known.
  const auto bound = [&](const char* name, std::int64_t otherwise) {
    const std::string text = call.Value(name);
    return text.empty() ? otherwise : std::stoll(text);
  };
  constexpr std::int64_t kEver = std::numeric_limits<std::int64_t>::max();
  // Both ends are inclusive: an order placed at 1512140400 is listed for a "dateFrom" or a
  // "dateTo" of exactly that value.
  const std::int64_t placedFrom = bound("dateFrom", -kEver), placedTo = bound("dateTo", kEver);
  const std::int64_t tradedFrom = bound("lastTxDateFrom", -kEver);
  const std::int64_t tradedTo = bound("lastTxDateTo", kEver);
  std::string body = "[";
  if (auto listed = archive_.find(pair); listed != archive_.end()) {
    for (const Archived& order : listed->second) {
      if (!status.empty() && order.status != status) continue;
      // When both ranges are sent, an order with known times has to lie within both. The test on
      // the optional lets orders without times through.
      if (order.placed && (*order.placed < placedFrom || *order.placed > placedTo)) continue;
      if (order.traded && (*order.traded < tradedFrom || *order.traded > tradedTo)) continue;
      if (body.size() > 1) body += ", ";
      body += order.json;
    }
  }
  return FakeResponse::Json(body + "]");
}

FakeResponse FakeCexIo::Limits() const {
  std::string pairs;
  for (const auto& [symbol1, symbol2] : pairs_) {
    if (!pairs.empty()) pairs += ", ";
    // minLotSize_ is inserted without quotes, so it must be a valid JSON number text. The same
    // limits are given for each pair.
    pairs += R"({"symbol1": ")" + symbol1 + R"(", "symbol2": ")" + symbol2 +
             R"(", "minLotSize": )" + minLotSize_ + R"(, "minLotSizeS2": 2.5, "maxLotSize": 30,)"
             R"( "minPrice": "1", "maxPrice": "4096"})";
  }
  return FakeResponse::Json(R"({"e": "currency_limits", "ok": "ok", "data": {"pairs": [)" + pairs +
                            "]}}");
}

}  // namespace testsupport
