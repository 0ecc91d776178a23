// The fake of today's CEX.IO: the request checks, the small exchange behind the actions, and
// replies in the documented shapes. The signature is worked out here with OpenSSL directly, apart
// from the client's own code, so that a fault there cannot hide itself.
#include "support/fake_cexio_current.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <set>

#include "support/fake_numbers.h"

namespace testsupport {
namespace {

constexpr std::string_view kApiBase = "/api/spot/";
constexpr std::int64_t kYearMs = 365LL * 24 * 60 * 60 * 1000;

const std::set<std::string, std::less<>> kPublic = {"get_pairs_info", "get_order_book",
                                                    "get_ticker"};
const std::set<std::string, std::less<>> kPrivate = {"do_my_new_order", "get_my_orders",
                                                     "do_cancel_my_order"};

std::string Base64HmacSha256(const std::string& key, const std::string& message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), mac.data(),
                                      static_cast<int>(length));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Ok(const std::string& data) {
  return R"({"ok":"ok","data":)" + data + "}";
}

std::int64_t Integer(const std::string& text) {
  return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

std::string FakeCurrentCexIoCall::Value(std::string_view name) const {
  const auto found = members.find(std::string(name));
  return found == members.end() ? "" : found->second;
}

FakeCurrentCexIo::FakeCurrentCexIo(Credentials credentials)
    : credentials_(std::move(credentials)),
      pairs_{R"({"base":"BTC","quote":"EUR","baseMin":"0.0001","baseMax":"30","baseLotSize":"0.00000001","quoteMin":"10","quoteMax":"1000000","quoteLotSize":"0.01000000","basePrecision":"8","quotePrecision":"8","pricePrecision":"1","minPrice":"1000","maxPrice":"100000"})",
             R"({"base":"ETH","quote":"EUR","baseMin":"0.001","baseMax":"500","baseLotSize":"0.00000001","quoteMin":"10","quoteMax":"1000000","quoteLotSize":"0.01000000","basePrecision":"8","quotePrecision":"8","pricePrecision":"2","minPrice":"10","maxPrice":"10000"})"},
      server_(*this, [this](const FakeRequest& request) { return Handle(request); }) {}

std::string FakeCurrentCexIo::BaseUrl() const {
  return server_.BaseUrl() + std::string(kApiBase);
}

void FakeCurrentCexIo::SetTime(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  now_ = ms;
  machineClock_ = false;
}

void FakeCurrentCexIo::FollowTheMachineClock() {
  std::lock_guard lock(mutex_);
  machineClock_ = true;
}

std::int64_t FakeCurrentCexIo::Now() const {
  if (!machineClock_) return now_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void FakeCurrentCexIo::SetPairs(std::vector<std::string> rows) {
  std::lock_guard lock(mutex_);
  pairs_ = std::move(rows);
}

void FakeCurrentCexIo::SetTicker(const std::string& pair, std::string last, std::string high) {
  std::lock_guard lock(mutex_);
  tickers_[pair] = {std::move(last), std::move(high)};
}

void FakeCurrentCexIo::SetOrderBook(const std::string& pair, std::string json) {
  std::lock_guard lock(mutex_);
  books_[pair] = std::move(json);
}

std::string FakeCurrentCexIo::AddOpenOrder(const std::string& pair, const std::string& side,
                                           std::string price, std::string amount) {
  std::lock_guard lock(mutex_);
  const std::size_t hyphen = pair.find('-');
  Order order;
  order.orderId = std::to_string(nextOrderId_++);
  order.clientOrderId = "web-" + order.orderId;
  order.accountId = "sub1";
  order.currency1 = pair.substr(0, hyphen);
  order.currency2 = pair.substr(hyphen + 1);
  order.side = side;
  order.price = std::move(price);
  order.requested = std::move(amount);
  order.created = Now();
  open_.push_back(order);
  return order.orderId;
}

std::vector<FakeCurrentCexIo::Order> FakeCurrentCexIo::OpenOrders() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::vector<FakeCurrentCexIo::Order> FakeCurrentCexIo::Archive() const {
  std::lock_guard lock(mutex_);
  return archive_;
}

bool FakeCurrentCexIo::Fill(const std::string& id, const std::string& amount) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.orderId == id; });
  if (order == open_.end()) return false;
  const double left = Number(order->requested) - Number(order->executed);
  const double filled = amount.empty() ? left : std::min(left, Number(amount));
  order->executed = Fixed(Number(order->executed) + filled, 8);
  order->updated = Now();
  if (left - filled > 1e-12) {
    order->status = "PARTIALLY_FILLED";
    return true;
  }
  order->status = "FILLED";
  archive_.insert(archive_.begin(), *order);
  open_.erase(order);
  return true;
}

bool FakeCurrentCexIo::Cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto order = std::find_if(open_.begin(), open_.end(), [&](const auto& o) { return o.orderId == id; });
  if (order == open_.end()) return false;
  order->status = "CANCELLED";
  order->updated = Now();
  archive_.insert(archive_.begin(), *order);
  open_.erase(order);
  return true;
}

void FakeCurrentCexIo::AddFilled(const std::string& pair, int count) {
  std::lock_guard lock(mutex_);
  const std::size_t hyphen = pair.find('-');
  for (int i = 0; i < count; ++i) {
    Order order;
    order.orderId = std::to_string(nextOrderId_++);
    order.clientOrderId = "old-" + order.orderId;
    order.accountId = "sub1";
    order.currency1 = pair.substr(0, hyphen);
    order.currency2 = pair.substr(hyphen + 1);
    order.side = "BUY";
    order.price = "6000.0";
    order.requested = "0.01000000";
    order.executed = "0.01000000";
    order.status = "FILLED";
    // Older than every order already there, a second apart.
    order.created = (archive_.empty() ? Now() : archive_.back().created) - 1000;
    archive_.push_back(order);
  }
}

FakeResponse FakeCurrentCexIo::ErrorReply(const std::string& text, unsigned status) {
  return FakeResponse::Json(R"({"error":")" + text + "\"}", status);
}

FakeResponse FakeCurrentCexIo::RejectedReply(int code, const std::string& reason) {
  return FakeResponse::Json(
      Ok(R"({"messageType":"executionReport","clientId":"up132245425","orderId":null,)"
         R"("clientOrderId":"x","accountId":"sub1","status":"REJECTED","currency1":"BTC",)"
         R"("currency2":"EUR","side":"BUY","rejectCode":)" +
         std::to_string(code) + R"(,"rejectReason":")" + reason + R"("})"));
}

FakeResponse FakeCurrentCexIo::Handle(const FakeRequest& request) {
  Call call;
  std::string path = request.Path();
  if (path.rfind(kApiBase, 0) == 0) path = path.substr(kApiBase.size());
  const std::size_t slash = path.find('/');
  call.route = slash == std::string::npos ? "" : path.substr(0, slash);
  call.path = slash == std::string::npos ? path : path.substr(slash + 1);
  call.headers = request.headers;
  call.body = request.body;
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(request.body).get(object) == simdjson::SUCCESS) {
    for (auto field : object) {
      std::string_view text;
      call.members[std::string(field.key)] = field.value.get(text) == simdjson::SUCCESS
                                                 ? std::string(text)
                                                 : simdjson::minify(field.value);
    }
  }
  unsigned status = 400;
  return Serve(
      {call.path}, call.path, call, [&] { return Check(request, call, status); },
      [&](const std::string& problem) { return ErrorReply(problem, status); },
      [&] { return Answer(call); });
}

std::string FakeCurrentCexIo::Check(const FakeRequest& request, const Call& call,
                                    unsigned& status) const {
  if (request.method != "POST") return "Bad Request: method " + request.method;
  const bool isPublic = kPublic.contains(call.path);
  const bool isPrivate = kPrivate.contains(call.path);
  if (!(isPublic && call.route == "rest-public") && !(isPrivate && call.route == "rest")) {
    status = 404;
    return "Not Found: " + call.route + "/" + call.path;
  }
  if (request.Header("Content-Type") != "application/json") return "Bad Request: Content-Type";
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(request.body).get(object) != simdjson::SUCCESS) {
    return "Bad Request: the body is no JSON object";
  }
  if (isPrivate) {
    status = 401;
    const std::string key = request.Header("X-AGGR-KEY");
    const std::string timestamp = request.Header("X-AGGR-TIMESTAMP");
    const std::string signature = request.Header("X-AGGR-SIGNATURE");
    if (key != credentials_.key) return "Authorization Failed: key";
    if (!Digits(timestamp) || timestamp.size() > 12) return "Authorization Failed: timestamp";
    if (std::llabs(Integer(timestamp) * 1000 - Now()) > 30'000) {
      return "Authorization Failed: timestamp out of window";
    }
    if (signature != Base64HmacSha256(credentials_.secret, call.path + timestamp + call.body)) {
      return "Authorization Failed: signature";
    }
    status = 400;
  }
  const auto need = [&](std::initializer_list<const char*> names) -> std::string {
    for (const char* name : names) {
      if (!call.Has(name)) return std::string("Bad Request: ") + name + " is missing";
    }
    return "";
  };
  if (call.path == "get_order_book") return need({"pair"});
  if (call.path == "get_ticker") return need({"pairs"});
  if (call.path == "do_my_new_order") {
    if (auto missing = need({"clientOrderId", "currency1", "currency2", "side", "orderType",
                             "timeInForce", "amountCcy1", "price", "timestamp"});
        !missing.empty()) {
      return missing;
    }
    if (std::llabs(Integer(call.Value("timestamp")) - Now()) > 30'000) {
      return "Bad Request: timestamp";
    }
    // Amounts and prices are strings in the request, as CEX.IO's own client sends them.
    for (const char* name : {"amountCcy1", "price"}) {
      simdjson::dom::element value;
      if (object[name].get(value) != simdjson::SUCCESS || !value.is_string()) {
        return std::string("Bad Request: ") + name + " is no string";
      }
    }
  }
  if (call.path == "do_cancel_my_order") {
    if (call.Has("orderId") == call.Has("clientOrderId")) {
      return "Bad Request: one of orderId and clientOrderId";
    }
    return need({"cancelRequestId", "timestamp"});
  }
  if (call.path == "get_my_orders" && call.Value("archived") == "true" &&
      !call.Has("orderId") && !call.Has("clientOrderId")) {
    if (!call.Has("serverCreateTimestampFrom")) {
      return "Bad Request: serverCreateTimestampFrom is missing";
    }
    if (Now() - Integer(call.Value("serverCreateTimestampFrom")) > kYearMs) {
      return "Bad Request: the window is longer than 365 days";
    }
    if (call.Has("pageSize") && Integer(call.Value("pageSize")) > 1000) {
      return "Bad Request: pageSize";
    }
  }
  return "";
}

FakeResponse FakeCurrentCexIo::Answer(const Call& call) {
  if (call.path == "get_pairs_info") {
    std::string rows;
    for (const auto& row : pairs_) rows += (rows.empty() ? "" : ",") + row;
    return FakeResponse::Json(Ok("[" + rows + "]"));
  }
  if (call.path == "get_order_book") {
    const std::string pair = call.Value("pair");
    const auto found = books_.find(pair);
    if (found == books_.end()) return ErrorReply("Unknown pair");
    return FakeResponse::Json(Ok(found->second));
  }
  if (call.path == "get_ticker") {
    std::string pairs = call.Value("pairs");  // ["BTC-EUR"]
    if (pairs.size() < 4) return ErrorReply("Bad Request");
    const std::string pair = pairs.substr(2, pairs.size() - 4);
    const auto found = tickers_.find(pair);
    if (found == tickers_.end()) return ErrorReply("Unknown pair");
    const auto& [last, high] = found->second;
    return FakeResponse::Json(Ok(
        "{" + Quote(pair) +
        R"(:{"bestBid":"6990.1","bestAsk":"7010.2","bestBidChange":"0","bestBidChangePercentage":"0",)"
        R"("bestAskChange":"0","bestAskChangePercentage":"0","low":"6500.0","high":")" + high +
        R"(","volume30d":"1234.5","lastTradeDateISO":"2017-12-01T14:59:59.000Z","volume":"12.3",)"
        R"("quoteVolume":"86100.0","lastTradeVolume":"0.1","volumeUSD":"90000.0","last":")" +
        last + R"(","lastTradePrice":")" + last +
        R"(","priceChange":"10","priceChangePercentage":"0.1"}})"));
  }
  if (call.path == "do_my_new_order") return NewOrder(call);
  if (call.path == "do_cancel_my_order") return CancelOrder(call);
  return MyOrders(call);
}

FakeResponse FakeCurrentCexIo::NewOrder(const Call& call) {
  if (call.Value("accountId").empty()) {
    return ErrorReply("API orders from Main account are not allowed");
  }
  Order order;
  order.orderId = std::to_string(nextOrderId_++);
  order.clientOrderId = call.Value("clientOrderId");
  order.accountId = call.Value("accountId");
  order.currency1 = call.Value("currency1");
  order.currency2 = call.Value("currency2");
  order.side = call.Value("side");
  order.price = call.Value("price");
  order.requested = call.Value("amountCcy1");
  order.created = Now();
  open_.push_back(order);
  return FakeResponse::Json(Ok(OrderJson(order)));
}

FakeResponse FakeCurrentCexIo::CancelOrder(const Call& call) {
  const bool byId = call.Has("orderId");
  const std::string id = byId ? call.Value("orderId") : call.Value("clientOrderId");
  auto order = std::find_if(open_.begin(), open_.end(), [&](const Order& o) {
    return (byId ? o.orderId : o.clientOrderId) == id;
  });
  if (order == open_.end()) return ErrorReply("Order not found");
  order->status = "CANCELLED";
  order->updated = Now();
  archive_.insert(archive_.begin(), *order);
  open_.erase(order);
  return FakeResponse::Json(Ok("{}"));
}

FakeResponse FakeCurrentCexIo::MyOrders(const Call& call) const {
  std::vector<const Order*> listed;
  if (call.Has("orderId") || call.Has("clientOrderId")) {
    const bool byId = call.Has("orderId");
    const std::string id = byId ? call.Value("orderId") : call.Value("clientOrderId");
    for (const auto* list : {&open_, &archive_}) {
      for (const Order& order : *list) {
        if ((byId ? order.orderId : order.clientOrderId) == id) listed.push_back(&order);
      }
    }
  } else {
    const bool archived = call.Value("archived") == "true";
    const std::string pair = call.Value("pair");
    const std::int64_t from = Integer(call.Value("serverCreateTimestampFrom"));
    for (const Order& order : archived ? archive_ : open_) {
      if (!pair.empty() && order.currency1 + "-" + order.currency2 != pair) continue;
      if (archived && order.created < from) continue;
      listed.push_back(&order);
    }
    if (archived) {
      // CEX.IO sorts by when it took the order, newest first, whenever the order closed.
      std::stable_sort(listed.begin(), listed.end(),
                       [](const Order* a, const Order* b) { return a->created > b->created; });
      const std::size_t size =
          call.Has("pageSize") ? static_cast<std::size_t>(Integer(call.Value("pageSize"))) : 1000;
      const std::size_t first = static_cast<std::size_t>(Integer(call.Value("pageNumber"))) * size;
      listed.erase(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(first, listed.size())));
      if (listed.size() > size) listed.resize(size);
    }
  }
  std::string items;
  for (const Order* order : listed) items += (items.empty() ? "" : ",") + OrderJson(*order);
  return FakeResponse::Json(Ok("[" + items + "]"));
}

std::string FakeCurrentCexIo::OrderJson(const Order& order) const {
  const bool final = order.status == "FILLED" || order.status == "CANCELLED";
  return R"({"orderId":")" + order.orderId + R"(","clientOrderId":")" + order.clientOrderId +
         R"(","clientId":"up132245425","accountId":")" + order.accountId + R"(","status":")" +
         order.status + R"(","statusIsFinal":)" + (final ? "true" : "false") +
         R"(,"currency1":")" + order.currency1 + R"(","currency2":")" + order.currency2 +
         R"(","side":")" + order.side + R"(","orderType":"Limit","timeInForce":"GTC",)" +
         R"("comment":null,"rejectCode":null,"rejectReason":null,"executedAmountCcy1":")" +
         order.executed + R"(","executedAmountCcy2":null,"requestedAmountCcy1":")" +
         order.requested + R"(","requestedAmountCcy2":null,"feeAmount":"0.00000000",)" +
         R"("feeCurrency":")" + order.currency2 + R"(","price":")" + order.price +
         R"(","averagePrice":null,"clientCreateTimestamp":")" + std::to_string(order.created) +
         R"(","serverCreateTimestamp":")" + std::to_string(order.created) +
         R"(","lastUpdateTimestamp":")" +
         std::to_string(order.updated != 0 ? order.updated : order.created) + R"("})";
}

}  // namespace testsupport
