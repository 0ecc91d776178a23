#include "bitstamp/client.h"

#include <utility>

#include "bitstamp/reply.h"

namespace bitstamp {

namespace {

// A path of the API with the market as its second segment: "/ticker/btceur/".
std::string MarketPath(std::string_view operation, const std::string& market) {
  std::string path = "/";
  path += operation;
  path += '/';
  path += PathSegment(market);
  path += '/';
  return path;
}

// Passes a body on to `decode` unless the request failed.
template <class Decode>
auto Decoded(net::Result<std::string> body, Decode decode) -> decltype(decode(std::string_view{})) {
  if (!body) return net::Fail(std::move(body.error()));
  return decode(*body);
}

}  // namespace

Client::Client(std::string url, std::string key, std::string secret, std::string customerId,
               net::HttpOptions options, net::Clock& clock)
    : URL(std::move(url)),
      Key(std::move(key)),
      Secret(std::move(secret)),
      CustomerId(std::move(customerId)),
      http_(std::make_unique<net::HttpClient>(std::move(options))),
      clock_(&clock) {}

net::Result<std::string> Client::query(std::string_view path, Form form) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = JoinUrl(URL, path);
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.body = SignedBody(std::move(form), Key, Secret, CustomerId, Nonce(clock_->Now()));
  auto response = http_->Send(request);
  if (!response) return net::Fail(std::move(response.error()));
  // The status says nothing reliable: Bitstamp marks errors in the body.
  if (auto status = CheckReply(response->body); !status)
    return net::Fail(std::move(status.error()));
  return std::move(response->body);
}

net::Result<Ticker> Client::Ticker(const std::string& market) {
  return Decoded(query(MarketPath("ticker", market), {}), DecodeTicker);
}

net::Result<OrderBook> Client::OrderBook(const std::string& market) {
  return Decoded(query(MarketPath("order_book", market), {}), DecodeOrderBook);
}

net::Result<Order> Client::limitOrder(std::string_view side, const std::string& market,
                                      double amount, double price) {
  Form form{{"amount", FormatDecimal(amount)}, {"price", FormatDecimal(price)}};
  return Decoded(query(MarketPath(side, market), std::move(form)), DecodeOrder);
}

net::Result<Order> Client::BuyLimitOrder(const std::string& market, double amount, double price) {
  return limitOrder("buy", market, amount, price);
}

net::Result<Order> Client::SellLimitOrder(const std::string& market, double amount, double price) {
  return limitOrder("sell", market, amount, price);
}

net::Result<Orders> Client::GetOpenOrders() {
  return Decoded(query("/open_orders/all/", {}), DecodeOrders);
}

net::Result<Orders> Client::GetOpenOrdersEx(const std::string& market) {
  return Decoded(query(MarketPath("open_orders", market), {}), DecodeOrders);
}

net::Status Client::CancelOrder(const std::string& id) {
  auto body = query("/cancel_order/", Form{{"id", id}});
  if (!body) return net::Fail(std::move(body.error()));
  return {};
}

net::Result<Transactions> Client::GetUserTransactions() {
  return Decoded(query("/user_transactions/", {}), DecodeTransactions);
}

net::Result<Transactions> Client::GetUserTransactionsEx(const std::string& market) {
  return Decoded(query(MarketPath("user_transactions", market), {}), DecodeTransactions);
}

}  // namespace bitstamp
