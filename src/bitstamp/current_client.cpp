#include "bitstamp/current_client.h"

#include <chrono>
#include <utility>

#include "bitstamp/book_reader.h"
#include "bitstamp/current_reply.h"
#include "bitstamp/reply.h"
#include "net/join_url.h"
#include "net/uuid.h"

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

// Fails, with an outcome left unknown, when the reply carries Bitstamp's signature and it is not
// the one the request's nonce and timestamp and the secret give: such a reply cannot be trusted
// to say whether the request was carried out.
net::Status CheckReplySignature(const net::HttpResponse& response, const AuthRequest& request,
                                std::string_view secret) {
  const auto sent = response.HeaderValues("X-Server-Auth-Signature");
  if (sent.empty()) return {};
  const auto types = response.HeaderValues("Content-Type");
  const std::string want = ReplySignature(
      request.nonce, request.timestamp, types.empty() ? "" : types.front(), response.body, secret);
  std::string got = sent.front();
  for (char& c : got) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + ('a' - 'A') : c);
  if (got == want) return {};
  return net::Fail("bitstamp: the reply's signature is wrong");
}

}  // namespace

CurrentClient::CurrentClient(std::string url, std::string key, std::string secret,
                             net::HttpOptions options, net::Clock& clock, NonceSource nonces)
    : URL(std::move(url)),
      Key(std::move(key)),
      Secret(std::move(secret)),
      pipeline_(std::make_unique<net::Pipeline>(std::move(options), clock, RateLimited)),
      clock_(clock),
      nonces_(nonces ? std::move(nonces) : NonceSource(net::NewUuid4)) {}

template <class T>
net::Result<T> CurrentClient::get(std::string_view path,
                                  net::Result<T> (*decode)(std::string_view body)) {
  net::SignedRequest request;
  request.http.method = "GET";
  request.http.url = net::JoinUrl(URL, path);
  return pipeline_->Call(request, [decode](const net::HttpResponse& response) -> net::Result<T> {
    if (auto status = CheckCurrentReply(response.body); !status) {
      return net::Fail(std::move(status.error()));
    }
    return decode(response.body);
  });
}

template <class T>
net::Result<T> CurrentClient::post(std::string_view path, Form form,
                                   net::Result<T> (*decode)(std::string_view body), bool once) {
  auto nonce = nonces_();
  if (!nonce) return net::Fail(std::move(nonce.error()));
  const auto since =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch());
  const std::string url = net::JoinUrl(URL, path);
  AddressParts address = SplitAddress(url);
  std::vector<std::pair<std::string, std::string>> pairs(std::make_move_iterator(form.begin()),
                                                         std::make_move_iterator(form.end()));
  AuthRequest auth{.method = "POST",
                   .host = std::move(address.host),
                   .path = std::move(address.path),
                   .query = "",
                   .body = net::FormEncode(pairs),
                   .nonce = std::move(*nonce),
                   .timestamp = std::to_string(since.count())};
  const std::string signature = AuthSignature(auth, Key, Secret);
  net::SignedRequest request;
  request.http.method = "POST";
  request.http.url = url;
  request.http.headers = AuthHeaders(auth, Key, signature);
  request.http.body = auth.body;
  request.http.once = once;
  request.secrets = {Key, Secret, signature};
  const std::string_view secret = Secret;
  return pipeline_->Call(
      request, [&auth, secret, decode](const net::HttpResponse& response) -> net::Result<T> {
        if (auto signed_ = CheckReplySignature(response, auth, secret); !signed_) {
          return net::Fail(std::move(signed_.error()));
        }
        // The status says nothing reliable: Bitstamp marks errors in the body.
        if (auto status = CheckCurrentReply(response.body); !status) {
          return net::Fail(std::move(status.error()));
        }
        return decode(response.body);
      });
}

net::Result<Ticker> CurrentClient::Ticker(const std::string& market) {
  return get(MarketPath("ticker", market), DecodeTicker);
}

net::Result<OrderBook> CurrentClient::OrderBook(const std::string& market) {
  return get(MarketPath("order_book", market), DecodeOrderBook);
}

net::Result<std::vector<BookEntry>> CurrentClient::OrderBookSide(const std::string& market,
                                                                 BookSide side) {
  // The body is read as it arrives; only the asked side's entries are kept.
  BookSideReader reader(side);
  net::SignedRequest request;
  request.http.method = "GET";
  request.http.url = net::JoinUrl(URL, MarketPath("order_book", market));
  request.http.sink = &reader;
  return pipeline_->Call(request, [&reader](const net::HttpResponse& response) {
    return reader.Finish(response.body, !response.cut);
  });
}

net::Result<Order> CurrentClient::limitOrder(std::string_view side, const std::string& market,
                                             double amount, double price) {
  Form form{{"amount", FormatDecimal(amount)}, {"price", FormatDecimal(price)}};
  return post(MarketPath(side, market), std::move(form), DecodeOrder, true);
}

net::Result<Order> CurrentClient::BuyLimitOrder(const std::string& market, double amount,
                                                double price) {
  return limitOrder("buy", market, amount, price);
}

net::Result<Order> CurrentClient::SellLimitOrder(const std::string& market, double amount,
                                                 double price) {
  return limitOrder("sell", market, amount, price);
}

net::Result<Orders> CurrentClient::GetOpenOrders() {
  return post("/open_orders/all/", {}, DecodeOrders);
}

net::Result<Orders> CurrentClient::GetOpenOrdersEx(const std::string& market) {
  return post(MarketPath("open_orders", market), {}, DecodeOrders);
}

net::Status CurrentClient::CancelOrder(const std::string& id) {
  auto body = post("/cancel_order/", Form{{"id", id}}, AnyBody, true);
  if (!body) return net::Fail(std::move(body.error()));
  return {};
}

net::Result<Transactions> CurrentClient::GetUserTransactions() {
  return post("/user_transactions/", {}, DecodeTransactions);
}

net::Result<Transactions> CurrentClient::GetUserTransactions(const HistoryPage& page) {
  return post("/user_transactions/", HistoryForm(page), DecodeTransactions);
}

net::Result<Transactions> CurrentClient::GetUserTransactionsEx(const std::string& market) {
  return post(MarketPath("user_transactions", market), {}, DecodeTransactions);
}

}  // namespace bitstamp
