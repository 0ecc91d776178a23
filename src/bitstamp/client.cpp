#include "bitstamp/client.h"

#include <utility>

#include "bitstamp/reply.h"
#include "net/redact.h"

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

// A reply whose body says nothing beyond not being an error reply.
net::Result<std::string> AnyBody(std::string_view body) {
  return std::string(body);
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

net::Result<std::string> Client::query(std::string_view path, Form form, std::string_view nonce) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = JoinUrl(URL, path);
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.body = SignedBody(std::move(form), Key, Secret, CustomerId, nonce);
  auto response = http_->Send(request);
  if (!response) return net::Fail(std::move(response.error()));
  // The status says nothing reliable: Bitstamp marks errors in the body.
  if (auto status = CheckReply(response->body); !status)
    return net::Fail(std::move(status.error()));
  return std::move(response->body);
}

template <class T>
net::Result<T> Client::call(std::string_view path, Form form,
                            net::Result<T> (*decode)(std::string_view body)) {
  const std::string nonce = Nonce(clock_->Now());
  auto body = query(path, std::move(form), nonce);
  net::Result<T> result = body ? decode(*body) : net::Fail(std::move(body.error()));
  if (!result) {
    const std::string signature = Sign(nonce + CustomerId + Key, Secret);
    result.error().message =
        net::Redact(std::move(result.error().message), {Key, Secret, signature});
  }
  return result;
}

net::Result<Ticker> Client::Ticker(const std::string& market) {
  return call(MarketPath("ticker", market), {}, DecodeTicker);
}

net::Result<OrderBook> Client::OrderBook(const std::string& market) {
  return call(MarketPath("order_book", market), {}, DecodeOrderBook);
}

net::Result<Order> Client::limitOrder(std::string_view side, const std::string& market,
                                      double amount, double price) {
  Form form{{"amount", FormatDecimal(amount)}, {"price", FormatDecimal(price)}};
  return call(MarketPath(side, market), std::move(form), DecodeOrder);
}

net::Result<Order> Client::BuyLimitOrder(const std::string& market, double amount, double price) {
  return limitOrder("buy", market, amount, price);
}

net::Result<Order> Client::SellLimitOrder(const std::string& market, double amount, double price) {
  return limitOrder("sell", market, amount, price);
}

net::Result<Orders> Client::GetOpenOrders() {
  return call("/open_orders/all/", {}, DecodeOrders);
}

net::Result<Orders> Client::GetOpenOrdersEx(const std::string& market) {
  return call(MarketPath("open_orders", market), {}, DecodeOrders);
}

net::Status Client::CancelOrder(const std::string& id) {
  auto body = call("/cancel_order/", Form{{"id", id}}, AnyBody);
  if (!body) return net::Fail(std::move(body.error()));
  return {};
}

net::Result<Transactions> Client::GetUserTransactions() {
  return call("/user_transactions/", {}, DecodeTransactions);
}

net::Result<Transactions> Client::GetUserTransactionsEx(const std::string& market) {
  return call(MarketPath("user_transactions", market), {}, DecodeTransactions);
}

}  // namespace bitstamp
