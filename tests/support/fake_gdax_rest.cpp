// The fake GDAX: request checks, the small exchange behind the paths, and the replies in the
// shapes of GDAX's documented examples. The signature is recomputed with the simulator's GDAX
// rule (sim/gdax/wire.h), not with the client's own signing.
#include "support/fake_gdax_rest.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "gdax/client_oid.h"
#include "sim/gdax/wire.h"
#include "support/fake_numbers.h"
#include "support/url_form.h"

namespace testsupport {
namespace {

// GDAX's documented example replies.
constexpr const char* kProducts =
    R"([{"id": "BTC-EUR", "base_currency": "BTC", "quote_currency": "EUR",)"
    R"( "base_min_size": "0.01", "base_max_size": "10000.00", "quote_increment": "0.01"},)"
    R"( {"id": "ETH-EUR", "base_currency": "ETH", "quote_currency": "EUR",)"
    R"( "base_min_size": "0.01", "base_max_size": "5000", "quote_increment": "0.01"},)"
    R"( {"id": "LTC-EUR", "base_currency": "LTC", "quote_currency": "EUR",)"
    R"( "base_min_size": "0.1", "base_max_size": "10000", "quote_increment": "0.01"},)"
    R"( {"id": "ETH-BTC", "base_currency": "ETH", "quote_currency": "BTC",)"
    R"( "base_min_size": "0.01", "base_max_size": "5000", "quote_increment": "0.00001"},)"
    R"( {"id": "LTC-BTC", "base_currency": "LTC", "quote_currency": "BTC",)"
    R"( "base_min_size": "0.1", "base_max_size": "10000", "quote_increment": "0.00001"},)"
    R"( {"id": "BTC-USD", "base_currency": "BTC", "quote_currency": "USD",)"
    R"( "base_min_size": "0.01", "base_max_size": "10000.00", "quote_increment": "0.01"}])";
// Today's reply, in the reference's shape: the least sizes are gone.
constexpr const char* kTodayProducts =
    R"([{"id": "BTC-EUR", "base_currency": "BTC", "quote_currency": "EUR",)"
    R"( "quote_increment": "0.01000000", "base_increment": "0.00000001", "display_name": "BTC/EUR",)"
    R"( "min_market_funds": "10", "margin_enabled": false, "post_only": false, "limit_only": false,)"
    R"( "cancel_only": false, "status": "online", "status_message": "", "auction_mode": false},)"
    R"( {"id": "ETH-BTC", "base_currency": "ETH", "quote_currency": "BTC",)"
    R"( "quote_increment": "0.00001", "base_increment": "0.00000001", "display_name": "ETH/BTC",)"
    R"( "min_market_funds": "0.0001", "margin_enabled": false, "post_only": false,)"
    R"( "limit_only": false, "cancel_only": false, "status": "online", "status_message": "",)"
    R"( "auction_mode": false, "trading_disabled": false}])";
constexpr const char* kBook =
    R"({"sequence": "3", "bids": [["295.96", "0.05088265",)"
    R"( "3b0f1225-7f84-490b-a29f-0faef9de823a"]], "asks": [["295.97", "5.72036512",)"
    R"( "da863862-25f4-4868-ac41-005d11ab0a5f"]]})";
constexpr const char* kTickerFormat =
    R"({"trade_id": 4729088, "price": "%s", "size": "0.193", "bid": "333.98", "ask": "333.99",)"
    R"( "volume": "5957.11914015", "time": "2015-11-14T20:46:03.511254Z"})";
constexpr const char* kStatsFormat =
    R"({"open": "34.19000000", "high": "%s", "low": "7.06000000", "volume": "2.41000000"})";
constexpr const char* kCreatedAt = "2016-12-08T20:02:28.53864Z";

// The signature GDAX expects: the simulator's GDAX rule, which is written apart from the
// client's own signing, so that a fault there cannot hide behind a shared helper.
std::string Sign(const std::string& message, const std::string& secret) {
  return sim::GdaxSign(message, secret).value_or("");
}

// A decimal number inside a string, as GDAX takes sizes and prices.
bool IsDecimal(const std::string& text) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])))) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && value > 0;
}

std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::string OrderJson(const FakeGdaxRest::Order& order) {
  // A market order has no limit price, and no time in force.
  const bool market = order.type == "market";
  std::string json = R"({"id": ")" + order.id + (market ? "" : R"(", "price": ")" + order.price) +
                     R"(", "size": ")" + order.size + R"(", "product_id": ")" + order.product +
                     R"(", "side": ")" + order.side + R"(", "stp": "dc", "type": ")" + order.type +
                     (market ? R"(",)" : R"(", "time_in_force": "GTC",)") +
                     R"( "post_only": false, "created_at": ")" +
                     (order.createdAt.empty() ? kCreatedAt : order.createdAt) +
                     R"(", "fill_fees": "0.0000000000000000", "filled_size": ")" + order.filled +
                     R"(", "executed_value": ")" +
                     Fixed(Number(order.price) * Number(order.filled), 16) + R"(", "status": ")" +
                     order.status + R"(", "settled": )" +
                     (order.status == "done" ? "true" : "false");
  if (!order.clientOid.empty()) json += R"(, "client_oid": ")" + order.clientOid + R"(")";
  if (!order.doneReason.empty()) {
    json +=
        R"(, "done_at": "2016-12-08T20:09:05.527Z", "done_reason": ")" + order.doneReason + R"(")";
  }
  return json + "}";
}

// A JSON list of the items, with the cursors of its first and last item.
FakeResponse Page(const std::vector<std::pair<std::string, std::string>>& items) {
  FakeResponse response = FakeResponse::Json("[]");
  std::string body = "[";
  for (const auto& [cursor, json] : items) {
    if (body.size() > 1) body += ", ";
    body += json;
  }
  response.body = body + "]";
  if (!items.empty()) {
    response.headers.emplace_back("CB-BEFORE", items.front().first);
    response.headers.emplace_back("CB-AFTER", items.back().first);
  }
  return response;
}

// The query of a target, decoded.
std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return query;
  for (auto& [name, value] : DecodeForm(target.substr(mark + 1))) query[name] = value;
  return query;
}

}  // namespace

FakeGdaxRest::FakeGdaxRest(Credentials credentials, std::optional<TlsIdentity> tls)
    : credentials_(std::move(credentials)),
      products_(kProducts),
      server_(
          *this, [this](const FakeRequest& request) { return Handle(request); }, std::move(tls)) {}

std::string FakeGdaxRest::BaseUrl() const {
  return server_.BaseUrl();
}

void FakeGdaxRest::SetProducts(std::string json) {
  std::lock_guard lock(mutex_);
  products_ = std::move(json);
}

void FakeGdaxRest::SetBook(const std::string& product, std::string json) {
  std::lock_guard lock(mutex_);
  books_[product] = std::move(json);
}

void FakeGdaxRest::SetTicker(const std::string& product, std::string price) {
  std::lock_guard lock(mutex_);
  prices_[product] = std::move(price);
}

void FakeGdaxRest::SetHigh(const std::string& product, std::string high) {
  std::lock_guard lock(mutex_);
  highs_[product] = std::move(high);
}

std::string FakeGdaxRest::AddOrder(const std::string& product, const std::string& side,
                                   std::string price, std::string size) {
  std::lock_guard lock(mutex_);
  char id[64];
  std::snprintf(id, sizeof id, "d0c5340b-6d6c-49d9-b567-%012llx",
                static_cast<unsigned long long>(nextOrder_++));
  orders_.push_back(Order{id, product, side, std::move(price), std::move(size)});
  orders_.back().createdAt = time_;
  return id;
}

std::string FakeGdaxRest::AddMarketOrder(const std::string& product, const std::string& side,
                                         std::string price, std::string size) {
  const std::string id = AddOrder(product, side, std::move(price), std::move(size));
  std::lock_guard lock(mutex_);
  FindOrder(id)->type = "market";
  return id;
}

void FakeGdaxRest::Cancel(const std::string& id, bool forget) {
  std::lock_guard lock(mutex_);
  Order* order = FindOrder(id);
  if (order == nullptr || order->status != "open") return;
  if (forget) {
    std::erase_if(orders_, [&](const Order& o) { return o.id == id; });
    return;
  }
  order->status = "done";
  order->doneReason = "canceled";
}

std::vector<FakeGdaxRest::Order> FakeGdaxRest::Orders() const {
  std::lock_guard lock(mutex_);
  return orders_;
}

std::vector<FakeGdaxRest::Order> FakeGdaxRest::OpenOrders() const {
  std::lock_guard lock(mutex_);
  std::vector<Order> open;
  for (const auto& order : orders_) {
    if (order.status == "open") open.push_back(order);
  }
  return open;
}

void FakeGdaxRest::SpeakToday() {
  std::lock_guard lock(mutex_);
  today_ = true;
  products_ = kTodayProducts;
}

FakeGdaxRest::Order* FakeGdaxRest::FindOrder(const std::string& id) {
  auto order =
      std::find_if(orders_.begin(), orders_.end(), [&](const auto& o) { return o.id == id; });
  return order == orders_.end() ? nullptr : &*order;
}

std::int64_t FakeGdaxRest::Fill(const std::string& id, const std::string& size) {
  std::lock_guard lock(mutex_);
  Order* order = FindOrder(id);
  if (order == nullptr || order->status != "open") return 0;
  const double left = Number(order->size) - Number(order->filled);
  const double filled = size.empty() ? left : std::min(left, Number(size));
  const std::int64_t trade = nextTrade_++;
  fills_.push_back(FillRecord{
      trade, order->product, order->id,
      R"({"trade_id": )" + std::to_string(trade) + R"(, "product_id": ")" + order->product +
          R"(", "price": ")" + order->price + R"(", "size": ")" + Fixed(filled, 8) +
          R"(", "order_id": ")" + order->id +
          R"(", "created_at": ")" + (time_.empty() ? "2014-11-07T22:19:28.578544Z" : time_) +
          R"(", "liquidity": "T", "fee": "0.00025",)"
          R"( "settled": true, "side": ")" +
          order->side + R"("})"});
  order->filled = Fixed(Number(order->filled) + filled, 8);
  if (left - filled <= 0) {
    order->status = "done";
    order->doneReason = "filled";
  }
  return trade;
}

void FakeGdaxRest::SetTime(std::string createdAt) {
  std::lock_guard lock(mutex_);
  time_ = std::move(createdAt);
}

void FakeGdaxRest::SetPageSize(std::size_t size) {
  std::lock_guard lock(mutex_);
  pageSize_ = size;
}

FakeResponse FakeGdaxRest::ErrorReply(unsigned status, const std::string& message) {
  std::string quoted;
  for (const char c : message) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return FakeResponse::Json(R"({"message": ")" + quoted + R"("})", status);
}

std::vector<std::string> FakeGdaxRest::Requests() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> requests;
  for (const auto& call : calls_) requests.push_back(call.method + " " + call.target);
  return requests;
}

FakeResponse FakeGdaxRest::Handle(const FakeRequest& request) {
  const std::string path = request.Path();
  const Call call{request.method, request.target, request.body,
                  request.Header("CB-ACCESS-TIMESTAMP"), request.Header("CB-ACCESS-KEY")};
  return Serve(
      {request.method + " " + request.target, request.method + " " + path, path},
      request.method + " " + request.target, call, [&] { return Check(request, path); },
      [](const std::string& problem) { return ErrorReply(400, problem); },
      [&] { return Answer(request, path, QueryOf(request.target)); });
}

std::string FakeGdaxRest::Check(const FakeRequest& request, const std::string& path) const {
  if (request.Header("Accept") != "application/json") return "Accept header missing";
  if (request.Header("Content-Type") != "application/json") return "Content-Type header missing";
  // The market data is open to anyone: a request signed with empty credentials passes there.
  static const Credentials kPublic;
  const bool isPublic = request.method == "GET" && path.rfind("/products", 0) == 0;
  const std::string key = request.Header("CB-ACCESS-KEY");
  if (today_ && isPublic) {
    const bool signedAtAll =
        std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
          return header.first.size() >= 10 && header.first.substr(0, 10) == "CB-ACCESS-";
        });
    if (!signedAtAll) return "";
    if (key.empty()) return "Invalid API Key";
  }
  const Credentials& signer = isPublic && key.empty() ? kPublic : credentials_;
  if (key != signer.key) return "invalid API Key";
  if (request.Header("CB-ACCESS-PASSPHRASE") != signer.passphrase) return "invalid Passphrase";
  const std::string timestamp = request.Header("CB-ACCESS-TIMESTAMP");
  if (!Digits(timestamp)) return "invalid timestamp";
  const std::string message = timestamp + request.method + request.target + request.body;
  if (request.Header("CB-ACCESS-SIGN") != Sign(message, signer.secret)) return "invalid signature";
  for (const auto& [name, value] : QueryOf(request.target)) {
    if (name == "limit" && !today_) return "limit sent";
  }
  return "";
}

FakeResponse FakeGdaxRest::Answer(const FakeRequest& request, const std::string& path,
                                  const std::map<std::string, std::string>& query) {
  const auto segments = Segments(path);
  const std::string& method = request.method;
  if (segments.empty()) return ErrorReply(404, "NotFound");
  if (segments[0] == "products" && method == "GET") {
    if (segments.size() == 1) return FakeResponse::Json(products_);
    if (segments.size() != 3 || products_.find('"' + segments[1] + '"') == std::string::npos) {
      return ErrorReply(404, "NotFound");
    }
    const std::string& product = segments[1];
    char body[512];
    if (segments[2] == "book") {
      const auto level = query.find("level");
      if (level == query.end() ||
          (level->second != "1" && level->second != "2" && level->second != "3")) {
        return ErrorReply(400, "Invalid level");
      }
      auto set = books_.find(product);
      return FakeResponse::Json(set == books_.end() ? kBook : set->second);
    }
    if (segments[2] == "ticker") {
      auto set = prices_.find(product);
      std::snprintf(body, sizeof body, kTickerFormat,
                    set == prices_.end() ? "333.99" : set->second.c_str());
      return FakeResponse::Json(body);
    }
    if (segments[2] == "stats") {
      auto set = highs_.find(product);
      std::snprintf(body, sizeof body, kStatsFormat,
                    set == highs_.end() ? "95.70000000" : set->second.c_str());
      return FakeResponse::Json(body);
    }
    return ErrorReply(404, "NotFound");
  }
  if (segments[0] == "orders") {
    if (segments.size() == 1 && method == "POST") return PlaceOrder(request.body);
    if (segments.size() == 1 && method == "GET") return OrderPage(query);
    if (segments.size() == 2 && method == "DELETE") return CancelOrder(segments[1]);
    if (segments.size() == 2 && method == "GET") {
      static constexpr std::string_view kByClient = "client:";
      if (today_ && segments[1].starts_with(kByClient)) {
        const std::string oid = segments[1].substr(kByClient.size());
        const auto found = std::find_if(orders_.begin(), orders_.end(),
                                        [&](const Order& o) { return o.clientOid == oid; });
        if (found == orders_.end()) return ErrorReply(404, "NotFound");
        return FakeResponse::Json(OrderJson(*found));
      }
      const Order* order = FindOrder(segments[1]);
      if (order == nullptr) return ErrorReply(404, "NotFound");
      return FakeResponse::Json(OrderJson(*order));
    }
  }
  if (segments[0] == "fills" && segments.size() == 1 && method == "GET") return FillPage(query);
  return ErrorReply(404, "NotFound");
}

FakeResponse FakeGdaxRest::PlaceOrder(const std::string& body) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(body).get(object) != simdjson::SUCCESS) return ErrorReply(400, "Invalid JSON");
  std::map<std::string, std::string> texts;
  for (auto field : object) {
    std::string_view text;
    if (field.value.get(text) == simdjson::SUCCESS) texts[std::string(field.key)] = text;
  }
  if (texts["type"] != "limit") return ErrorReply(400, "Invalid order_type");
  if (texts["side"] != "buy" && texts["side"] != "sell") return ErrorReply(400, "Invalid side");
  if (products_.find('"' + texts["product_id"] + '"') == std::string::npos ||
      texts["product_id"].empty()) {
    return ErrorReply(400, "Invalid product_id");
  }
  if (!IsDecimal(texts["price"])) return ErrorReply(400, "Invalid price");
  if (!IsDecimal(texts["size"])) return ErrorReply(400, "Invalid size");
  if (today_) {
    for (const char* assigned : {"id", "created_at", "status", "settled", "done_reason"}) {
      if (object[assigned].error() != simdjson::NO_SUCH_FIELD) {
        return ErrorReply(400, std::string("Invalid member ") + assigned);
      }
    }
    if (!gdax::IsClientOid(texts["client_oid"])) return ErrorReply(400, "Invalid client_oid");
  }
  char id[64];
  std::snprintf(id, sizeof id, "d0c5340b-6d6c-49d9-b567-%012llx",
                static_cast<unsigned long long>(nextOrder_++));
  Order order{id, texts["product_id"], texts["side"], Fixed(Number(texts["price"]), 8),
              Fixed(Number(texts["size"]), 8)};
  if (today_) order.clientOid = texts["client_oid"];
  order.createdAt = time_;
  orders_.push_back(order);
  order.status = "pending";
  return FakeResponse::Json(OrderJson(order));
}

FakeResponse FakeGdaxRest::CancelOrder(const std::string& id) {
  Order* order = FindOrder(id);
  if (order == nullptr) return ErrorReply(404, "order not found");
  if (order->status != "open") return ErrorReply(400, "Order already done");
  order->status = "done";
  order->doneReason = "canceled";
  return FakeResponse::Json('"' + id + '"');
}

FakeResponse FakeGdaxRest::OrderPage(const std::map<std::string, std::string>& query) const {
  std::size_t after = orders_.size() + 1;
  std::string status = "open";
  if (today_ && (!query.contains("status") || !query.contains("limit"))) {
    return ErrorReply(400, "status and limit are required");
  }
  for (const auto& [name, value] : query) {
    if (name == "after") {
      after = std::stoul(value);
    } else if (name == "status") {
      status = value;
    } else if (name == "limit" && today_) {
      if (value.empty() || value.size() > 4 || std::stoul(value) > 1000) {
        return ErrorReply(400, "Invalid limit");
      }
    } else {
      return ErrorReply(400, "Invalid query " + name);
    }
  }
  // Newest first; an order's cursor is its place in the book of all orders, from 1.
  std::vector<std::pair<std::string, std::string>> items;
  for (std::size_t i = std::min(after, orders_.size() + 1) - 1; i > 0 && items.size() < pageSize_;
       --i) {
    const Order& order = orders_[i - 1];
    if (status != "all" && order.status != status) continue;
    items.emplace_back(std::to_string(i), OrderJson(order));
  }
  return Page(items);
}

FakeResponse FakeGdaxRest::FillPage(const std::map<std::string, std::string>& query) const {
  std::int64_t after = nextTrade_;
  std::string product;
  std::string orderId;
  for (const auto& [name, value] : query) {
    if (name == "after") {
      after = std::stoll(value);
    } else if (name == "product_id") {
      product = value;
    } else if (name == "order_id") {
      orderId = value;
    } else {
      return ErrorReply(400, "Invalid query " + name);
    }
  }
  if (product.empty() && orderId.empty()) return ErrorReply(400, "Missing product_id");
  // Newest first; a fill's cursor is its trade id.
  std::vector<std::pair<std::string, std::string>> items;
  for (auto fill = fills_.rbegin(); fill != fills_.rend() && items.size() < pageSize_; ++fill) {
    if (fill->tradeId >= after) continue;
    if (!product.empty() && fill->product != product) continue;
    if (!orderId.empty() && fill->orderId != orderId) continue;
    items.emplace_back(std::to_string(fill->tradeId), fill->json);
  }
  return Page(items);
}

}  // namespace testsupport
