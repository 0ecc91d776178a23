// The fake of today's Bitstamp: request checks (Bitstamp's by the simulator's rules, and the
// fake's own stricter ones), the small exchange behind the paths, and replies in today's
// documented shapes.
#include "support/fake_bitstamp_current.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "sim/bitstamp/wire.h"
#include "support/fake_numbers.h"

namespace testsupport {
namespace {

// Plays the exchange for a client that signs in HTTP headers: Handle copies the request into a
// Call, passes it through Serve with Check and Answer as callbacks, and may sign the finished
// reply. Check wants public data fetched by a bare GET and anything else sent by POST, whose
// X-Auth headers sim::CheckXAuth judges before the stricter rules on nonce, signature and form
// apply. Answer picks the handler by the first path segment. Placed and added orders share one
// open list, which Fill and CancelOrder shrink, and Fill puts its trades into the history that
// History pages.
constexpr std::string_view kApiBase = "/api/v2";

// Today's documented ticker: every member a string, "side", "open_24" and "percent_change_24"
// added.
constexpr const char* kTickerFormat =
    R"({"timestamp": "1686068944", "open": "6940.94", "high": "%s", "low": "6758.45",)"
    R"( "last": "%s", "volume": "15671.15645338", "vwap": "7369.00", "bid": "7675.00",)"
    R"( "ask": "7675.01", "side": "0", "open_24": "6950.10", "percent_change_24": "1.24"})";
// The reply for a market that books_ does not hold, the same for each such market.
constexpr const char* kOrderBook =
    R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456",)"
    R"( "bids": [["7679.39", "1.00000000"], ["7678.69", "3.29966991"]],)"
    R"( "asks": [["7684.90", "0.94800000"], ["7685.00", "1.81480172"]]})";

// std::toupper is defined for unsigned char values and EOF, hence the inner cast.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "btceur" -> "BTC/EUR", as Bitstamp names the market of an order.
std::string MarketName(const std::string& market) {
  // A name of another length has no known split point, so it is sent in capitals without a slash.
  if (market.size() != 6) return Upper(market);
  return Upper(market.substr(0, 3)) + "/" + Upper(market.substr(3));
}

// The length is fixed at six, so a longer name such as "btcusdt" gets the 404 page from Answer.
bool IsPairName(std::string_view text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A lower-case UUID of version 4 and the RFC 4122 variant.
bool IsUuid4(std::string_view text) {
  // Tested first, so that positions 14 and 19 below exist.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The groups are 8-4-4-4-12 digits long, which puts the dashes at 8, 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // One comparison refuses both a missing dash and a dash in the wrong place.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Position 14 opens the third group and holds the version. Position 19 opens the fourth, where
  // the variant's leading bits 10 leave the digits 8, 9, a and b.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

// Also fixes the length: 64 digits are 32 bytes, the size of a SHA-256 digest.
bool IsLowerHex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The form names each path takes, by its first segment.
std::set<std::string> ExpectedNames(const std::string& operation) {
  // Key, nonce and signature travel in headers here, so the form holds the operation's own fields
  // alone. Another operation expects an empty form; Check handles user_transactions before it asks
  // here.
  if (operation == "buy" || operation == "sell") return {"amount", "price"};
  if (operation == "cancel_order") return {"id"};
  return {};
}

// Finds the first header of that name without regard to case, as HTTP header names are
// case-insensitive. An absent header gives nullopt and an empty one gives "", a difference Check
// and Handle depend on.
std::optional<std::string> HeaderOf(const FakeHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because this form of std::equal reads as many characters of
    // name as key has.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return value;
    }
  }
  return std::nullopt;
}

// An order in today's open-order shape; the all-pairs list still carries "currency_pair".
std::string OrderJson(const FakeCurrentBitstamp::OpenOrder& order, bool withCurrencyPair) {
  // "amount" is what is still open and "amount_at_create" what the order began with: after 0.1 of
  // 0.25 is filled they read 0.15 and 0.25.
  std::string json = R"({"id": ")" + order.id + R"(", "datetime": ")" + order.datetime +
                     R"(", "type": ")" + std::to_string(order.type) + R"(", "price": ")" +
                     order.price + R"(", "amount": ")" + order.amount +
                     R"(", "amount_at_create": ")" + order.amountAtCreate + R"(", "market": ")" +
                     MarketName(order.market) + "\"";
  if (withCurrencyPair) json += R"(, "currency_pair": ")" + MarketName(order.market) + "\"";
  return json + "}";
}

}  // namespace

std::string FakeCurrentBitstampCall::Value(std::string_view name) const {
  return FormValue(form, name);
}

// An absent header and an empty one both give ""; a test that must tell them apart has to look in
// headers.
std::string FakeCurrentBitstampCall::Header(std::string_view name) const {
  return HeaderOf(headers, name).value_or("");
}

// The handler holds a pointer to this object, so the object must stay in place while the server
// runs.
FakeCurrentBitstamp::FakeCurrentBitstamp(Credentials credentials)
    : credentials_(std::move(credentials)),
      server_(*this, [this](const FakeRequest& request) { return Handle(request); }) {}

std::string FakeCurrentBitstamp::BaseUrl() const {
  return server_.BaseUrl() + std::string(kApiBase);
}

// now_ is the time that Check hands to sim::CheckXAuth. Handling a request does not advance it
// here.
void FakeCurrentBitstamp::SetTime(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  now_ = ms;
}

// Handle reads the flag once the reply is ready, so a change also reaches a request that is still
// being served.
void FakeCurrentBitstamp::SignReplies(bool sign) {
  std::lock_guard lock(mutex_);
  signReplies_ = sign;
}

void FakeCurrentBitstamp::SetTicker(const std::string& market, std::string last, std::string high) {
  std::lock_guard lock(mutex_);
  tickers_[market] = {std::move(last), std::move(high)};
}

// Stored unparsed and sent as given.
void FakeCurrentBitstamp::SetOrderBook(const std::string& market, std::string json) {
  std::lock_guard lock(mutex_);
  books_[market] = std::move(json);
}

std::string FakeCurrentBitstamp::AddOpenOrder(const std::string& market, int type,
                                              std::string price, std::string amount) {
  std::lock_guard lock(mutex_);
  // amount fills both the open amount and the amount at creation, so it is copied, while price can
  // be moved. The fixed datetime lies a minute before the one PlaceOrder uses, so added orders
  // look older than placed ones.
  OpenOrder order{std::to_string(nextOrderId_++), market, type, std::move(price), amount, amount,
                  "2017-12-01 14:59:00"};
  open_.push_back(order);
  return order.id;
}

// The copy is made under the lock and does not follow later requests.
std::vector<FakeCurrentBitstamp::OpenOrder> FakeCurrentBitstamp::OpenOrders() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// Writes the trade from the order's texts, files it as the newest of the history and then reduces
// the order. Filling 0.2 of a btceur sell of 0.5 at 7000 gives btc -0.2 and eur 1400, and leaves
// 0.3 open. An unknown id returns "" and changes nothing.
std::string FakeCurrentBitstamp::Fill(const std::string& id, const std::string& amount,
                                      const std::string& datetime) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) return "";
  const double left = Number(order->amount);
  // An empty amount takes all that is left, and a larger one is cut down to it.
  const double filled = amount.empty() ? left : std::min(left, Number(amount));
  // Expects a market of two three-letter codes; substr(3) throws for a name shorter than three
  // characters.
  const std::string base = order->market.substr(0, 3);
  const std::string quote = order->market.substr(3);
  const bool buy = order->type == 0;
  // Today's sample: the rate a number, the amounts strings, other currencies the number 0.
  std::string json = R"({"id": )" + std::to_string(nextTransactionId_++) + R"(, "datetime": ")" +
                     datetime + R"(", "type": "2", "fee": "0.00", ")" + base + "_" + quote +
                     R"(": )" + order->price + R"(, ")" + base + R"(": ")" +
                     Fixed(buy ? filled : -filled, 8) + R"(", ")" + quote + R"(": ")" +
                     Fixed((buy ? -filled : filled) * Number(order->price), 8) +
                     R"(", "order_id": )" + order->id + R"(, "self_trade": false)";
  // Adds zeros for usd and eur where the pair does not include them, so that no member appears
  // twice.
  if (quote != "usd" && base != "usd") json += R"(, "usd": 0)";
  if (quote != "eur" && base != "eur") json += R"(, "eur": 0)";
  json += "}";
  // Reads the order's market, so it must precede the erase below.
  history_.emplace_front(order->market, json);
  // std::min returns left itself on a full fill, so the difference is then exactly zero.
  if (left - filled <= 0) {
    open_.erase(order);
  } else {
    // amountAtCreate is left alone, so the list still shows the original size.
    order->amount = Fixed(left - filled, 8);
  }
  return json;
}

// reasonJson is inserted as raw JSON, so a plain text needs its quotes. An empty code leaves the
// "code" member out altogether, as CancelOrder does.
FakeResponse FakeCurrentBitstamp::ErrorReply(const std::string& reasonJson, const std::string& code,
                                             unsigned status) {
  std::string body = R"({"status": "error", "reason": )" + reasonJson;
  if (!code.empty()) body += R"(, "code": ")" + code + "\"";
  return FakeResponse::Json(body + "}", status);
}

FakeResponse FakeCurrentBitstamp::Handle(const FakeRequest& request) {
  Call call;
  const std::string path = request.Path();
  call.method = request.method;
  // Matching at position 0 makes this a prefix test; "/api/v2/ticker/btceur/" becomes
  // "/ticker/btceur/".
  call.path = path.rfind(kApiBase, 0) == 0 ? path.substr(kApiBase.size()) : path;
  call.headers = request.headers;
  call.body = request.body;
  call.form = DecodeForm(request.body);
  // Check fills this in and the refusal callback reads it; both capture it by reference because
  // Check's return value carries the reason alone.
  std::string code;
  FakeResponse response = Serve(
      {call.path}, call.path, call, [&] { return Check(request, call, code); },
      [&](const std::string& problem) {
        // A refusal by the fake's own rules leaves code empty and goes out as API0000, while one
        // by sim::CheckXAuth keeps its own code. Both are sent with status 403.
        return ErrorReply("\"" + problem + "\"", code.empty() ? "API0000" : code, 403);
      },
      [&] { return Answer(call); });
  const auto nonce = HeaderOf(request.headers, "X-Auth-Nonce");
  const auto timestamp = HeaderOf(request.headers, "X-Auth-Timestamp");
  bool sign = false;
  {
    // The flag is copied in a small scope, so the lock is released before the signature is
    // computed.
    std::lock_guard lock(mutex_);
    sign = signReplies_;
  }
  // Signs successful replies alone, and needs the nonce and timestamp of the request because both
  // enter the signature. A reply that already has the header keeps it.
  if (sign && nonce && timestamp && response.status / 100 == 2 &&
      !HeaderOf(response.headers, "X-Server-Auth-Signature")) {
    // The signature covers the content type and the body as they are sent, so this must stay the
    // last step: a later change to either would make it wrong.
    const std::string type = HeaderOf(response.headers, "Content-Type").value_or("");
    response.headers.emplace_back(
        "X-Server-Auth-Signature",
        sim::XServerAuthSignature(*nonce, *timestamp, type, response.body, credentials_.secret));
  }
  return response;
}

// Returns the first problem, or "" when the request passes. code is set just when sim::CheckXAuth
// refuses, so the caller can tell those refusals from the fake's own.
std::string FakeCurrentBitstamp::Check(const FakeRequest& request, const Call& call,
                                       std::string& code) {
  const auto segments = sim::PathSegments(call.path);
  // Needed before segments[0] is read, here and in Answer.
  if (segments.empty()) return "no operation";
  const bool isPublic = segments[0] == "ticker" || segments[0] == "order_book";
  if (isPublic) {
    if (request.method != "GET") return "method " + request.method + ", want GET";
    if (!request.body.empty() || request.target.find('?') != std::string::npos) {
      return "parameters on public data";
    }
    // Tests for presence, so even an X-Auth header with an empty value is refused.
    if (HeaderOf(request.headers, "X-Auth")) return "credentials sent with public data";
    return "";
  }
  if (request.method != "POST") return "method " + request.method + ", want POST";
  // Headers that were not sent stay nullopt here, so the check can tell a missing header from an
  // empty one.
  sim::XAuthRequest signed_{.method = request.method,
                            .host = request.Header("Host"),
                            .path = request.Path(),
                            .query = "",
                            .body = request.body,
                            .auth = HeaderOf(request.headers, "X-Auth"),
                            .signature = HeaderOf(request.headers, "X-Auth-Signature"),
                            .nonce = HeaderOf(request.headers, "X-Auth-Nonce"),
                            .timestamp = HeaderOf(request.headers, "X-Auth-Timestamp"),
                            .version = HeaderOf(request.headers, "X-Auth-Version"),
                            .contentType = HeaderOf(request.headers, "Content-Type")};
  // Has to run before the rules below: they dereference the nonce and the signature without a test
  // and rely on a request that lacks them being refused here.
  if (auto refused =
          sim::CheckXAuth(signed_, {credentials_.key, credentials_.secret, ""}, nonces_, now_)) {
    code = refused->code;
    return refused->reason;
  }
  // Beyond what Bitstamp enforces: what the documentation asks of a client.
  if (!IsUuid4(*signed_.nonce)) return "nonce " + *signed_.nonce + " is no lower-case UUID4";
  // Capital hex digits stand for the same bytes but are refused as well.
  if (!IsLowerHex(*signed_.signature)) return "signature is not lower-case hex";
  std::set<std::string> names;
  std::string previous;
  for (const auto& [name, value] : call.form) {
    if (!names.insert(name).second) return "form name " + name + " repeated";
    // The names must ascend, "amount" before "price" in a buy; each is compared with the one
    // before it.
    if (name < previous) return "form name " + name + " out of order";
    previous = name;
  }
  if (segments[0] == "user_transactions") {
    // The history's paging fields are each optional.
    const std::set<std::string> paging{"limit", "offset", "sort"};
    // std::includes needs both ranges sorted, which std::set provides. No fields at all pass, and
    // so do limit and sort without offset; an extra "id" fails.
    if (!std::includes(paging.begin(), paging.end(), names.begin(), names.end())) {
      return "unexpected form names in " + call.body;
    }
    // An absent sort passes, but one sent with an empty value is refused.
    if (names.contains("sort") && call.Value("sort") != "desc" && call.Value("sort") != "asc") {
      return "sort must be asc or desc: " + call.body;
    }
    return "";
  }
  if (names != ExpectedNames(segments[0])) return "unexpected form names in " + call.body;
  return "";
}

// Relies on Check having refused a path without segments, as the first one is read untested.
FakeResponse FakeCurrentBitstamp::Answer(const Call& call) {
  const auto segments = sim::PathSegments(call.path);
  const std::string& operation = segments[0];
  const std::string market = segments.size() > 1 ? segments[1] : "";
  if (!market.empty() && market != "all" && !IsPairName(market)) return HtmlPage(404);
  if (operation == "ticker" && segments.size() == 2) {
    auto set = tickers_.find(market);
    const std::string last = set == tickers_.end() ? "7675.00" : set->second.first;
    const std::string high = set == tickers_.end() ? "8069.34" : set->second.second;
    char body[512];
    // The arguments follow the format, high before last, although tickers_ stores last first. Both
    // are texts, so the compiler would not notice a swap.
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
  // The order is named in the form, so a path with a market after cancel_order falls through to
  // the 404 page.
  if (operation == "cancel_order" && segments.size() == 1) return CancelOrder(call);
  if (operation == "open_orders" && segments.size() == 2) {
    // The empty market asks OpenOrderList for the orders of all markets.
    return OpenOrderList(market == "all" ? "" : market);
  }
  if (operation == "user_transactions" && segments.size() <= 2) return History(market, call);
  return HtmlPage(404);
}

// Keeps the order open without matching it; Fill or CancelOrder ends it. The reply has neither
// "amount_at_create" nor "currency_pair", so it is written here and not by OrderJson.
FakeResponse FakeCurrentBitstamp::PlaceOrder(const std::string& market, int type,
                                             const Call& call) {
  OpenOrder order{std::to_string(nextOrderId_++),
                  market,
                  type,
                  call.Value("price"),
                  call.Value("amount"),
                  call.Value("amount"),
                  "2017-12-01 15:00:00"};
  open_.push_back(order);
  return FakeResponse::Json(R"({"id": ")" + order.id + R"(", "datetime": ")" + order.datetime +
                            R"(", "type": ")" + std::to_string(type) + R"(", "price": ")" +
                            order.price + R"(", "amount": ")" + order.amount + R"(", "market": ")" +
                            MarketName(market) + R"("})");
}

FakeResponse FakeCurrentBitstamp::CancelOrder(const Call& call) {
  const std::string id = call.Value("id");
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.id == id; });
  if (order == open_.end()) {
    // This refusal comes from the handler and not from Check: status 404, the reason as an object
    // and no code.
    return ErrorReply(R"({"__all__": ["Order not found."]})", "", 404);
  }
  // Today's sample: the id and type numbers, the amounts strings.
  const std::string body = R"({"id": )" + order->id + R"(, "amount": ")" + order->amount +
                           R"(", "price": ")" + order->price + R"(", "type": )" +
                           std::to_string(order->type) + R"(, "market": ")" +
                           MarketName(order->market) + R"("})";
  // Erased after the body is built, because the body reads from the order. Its amount is what was
  // still open.
  open_.erase(order);
  return FakeResponse::Json(body);
}

FakeResponse FakeCurrentBitstamp::OpenOrderList(const std::string& market) const {
  std::string body = "[";
  for (const auto& order : open_) {
    if (!market.empty() && order.market != market) continue;
    // Anything beyond the "[" means an entry came before, whatever the filter skipped.
    if (body.size() > 1) body += ", ";
    // An empty market turns the filter off and also selects the all-pairs shape.
    body += OrderJson(order, market.empty());
  }
  return FakeResponse::Json(body + "]");
}

FakeResponse FakeCurrentBitstamp::History(const std::string& market, const Call& call) const {
  // Newest first, 100 unless asked (at most 1000), after `offset` of them, as Bitstamp pages.
  const std::string offsetText = call.Value("offset");
  const std::string limitText = call.Value("limit");
  const std::size_t offset = offsetText.empty() ? 0 : std::stoul(offsetText);
  // A larger limit is cut to 1000 and not refused: 5000 gives at most 1000 transactions. A limit
  // of 0 gives an empty list.
  const std::size_t limit = std::min<std::size_t>(limitText.empty() ? 100 : std::stoul(limitText), 1000);
  std::vector<const std::string*> listed;
  // Collects pointers to spare copying the texts; history_ does not change while they are in use.
  // Filtering first makes offset count within the chosen market.
  for (const auto& [in, json] : history_) {
    if (market.empty() || in == market) listed.push_back(&json);
  }
  // Must precede the paging loop, so that offset and limit count from the oldest transaction.
  if (call.Value("sort") == "asc") std::reverse(listed.begin(), listed.end());
  std::string body = "[";
  // With five listed, offset 3 and limit 10 send the last two; an offset of 5 or more sends "[]".
  for (std::size_t i = offset; i < listed.size() && i < offset + limit; ++i) {
    if (body.size() > 1) body += ", ";
    body += *listed[i];
  }
  return FakeResponse::Json(body + "]");
}

}  // namespace testsupport
