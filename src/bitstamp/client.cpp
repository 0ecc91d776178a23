#include "bitstamp/client.h"

#include <utility>

#include "bitstamp/book_reader.h"
#include "bitstamp/reply.h"
#include "net/join_url.h"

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
      pipeline_(std::make_unique<net::Pipeline>(std::move(options), clock, RateLimited)),
      nonces_(clock) {}

template <class Decode>
auto Client::send(std::string_view path, Form form, Decode&& decode, bool once,
                  net::BodySink* sink) {
  const std::string nonce = std::to_string(nonces_.Next());
  net::SignedRequest request;
  request.http.method = "POST";
  request.http.url = net::JoinUrl(URL, path);
  request.http.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.http.body = SignedBody(std::move(form), Key, Secret, CustomerId, nonce);
  request.http.once = once;
  request.http.sink = sink;
  request.secrets = {Key, Secret, Sign(nonce + CustomerId + Key, Secret)};
  return pipeline_->Call(request, std::forward<Decode>(decode));
}

template <class T>
net::Result<T> Client::call(std::string_view path, Form form,
                            net::Result<T> (*decode)(std::string_view body), bool once) {
  return send(
      path, std::move(form),
      [decode](const net::HttpResponse& response) -> net::Result<T> {
        // The status says nothing reliable: Bitstamp marks errors in the body.
        if (auto status = CheckReply(response.body); !status)
          return net::Fail(std::move(status.error()));
        return decode(response.body);
      },
      once);
}

net::Result<Ticker> Client::Ticker(const std::string& market) {
  return call(MarketPath("ticker", market), {}, DecodeTicker);
}

net::Result<OrderBook> Client::OrderBook(const std::string& market) {
  return call(MarketPath("order_book", market), {}, DecodeOrderBook);
}

net::Result<std::vector<BookEntry>> Client::OrderBookSide(const std::string& market,
                                                          BookSide side) {
  // The body is read as it arrives; only the asked side's entries are kept.
  BookSideReader reader(side);
  return send(
      MarketPath("order_book", market), {},
      [&reader](const net::HttpResponse& response) {
        return reader.Finish(response.body, !response.cut);
      },
      false, &reader);
}

net::Result<Order> Client::limitOrder(std::string_view side, const std::string& market,
                                      double amount, double price) {
  Form form{{"amount", FormatDecimal(amount)}, {"price", FormatDecimal(price)}};
  return call(MarketPath(side, market), std::move(form), DecodeOrder, true);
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
  auto body = call("/cancel_order/", Form{{"id", id}}, AnyBody, true);
  if (!body) return net::Fail(std::move(body.error()));
  return {};
}

net::Result<Transactions> Client::GetUserTransactions() {
  return call("/user_transactions/", {}, DecodeTransactions);
}

net::Result<Transactions> Client::GetUserTransactions(const HistoryPage& page) {
  return call("/user_transactions/", HistoryForm(page), DecodeTransactions);
}

net::Result<Transactions> Client::GetUserTransactionsEx(const std::string& market) {
  return call(MarketPath("user_transactions", market), {}, DecodeTransactions);
}

}  // namespace bitstamp
