/*
 * Builds one HTTP request per API call, runs it through a pipeline kept for the client's life, and
 * decodes the reply's body. Public reads go through get and account requests through post; both
 * end in send, which looks for an error reply before the decoder sees the body. Reading one side
 * of the order book goes to the pipeline directly, because its body is consumed while it arrives.
 * The archive calls build on one another, from a single query up to a walk over all pairs and
 * statuses.
 */
#include "cexio/client.h"

#include <utility>

#include "cexio/book_reader.h"
#include "cexio/reply.h"
#include "net/join_url.h"

namespace cexio {

namespace {

// A reply whose body says nothing beyond not being an error reply.
net::Result<std::string> AnyBody(std::string_view body) {
  // post needs a decoder that yields a value; CancelOrder drops this copy and looks only at
  // whether there was an error.
  return std::string(body);
}

}  // namespace

// The one clock feeds the pipeline, the archive window and the nonces. It is kept by address, not
// copied, which is why it has to outlive the client.
Client::Client(std::string url, std::string key, std::string secret, std::string userName,
               net::HttpOptions options, net::Clock& clock)
    : URL(std::move(url)),
      Key(std::move(key)),
      Secret(std::move(secret)),
      UserName(std::move(userName)),
      pipeline_(std::make_unique<net::Pipeline>(std::move(options), clock, RateLimited)),
      clock_(&clock),
      nonces_(clock) {}

// `decode` is a plain function pointer, so a decoder that carries state, such as a chosen book
// side, cannot be passed through here.
template <class T>
net::Result<T> Client::send(net::SignedRequest request,
                            net::Result<T> (*decode)(std::string_view body)) {
  return pipeline_->Call(request, [decode](const net::HttpResponse& response) -> net::Result<T> {
    // The status says nothing reliable: CEX.IO marks errors in the body.
    if (auto status = CheckReply(response.body); !status)
      return net::Fail(std::move(status.error()));
    return decode(response.body);
  });
}

template <class T>
net::Result<T> Client::get(std::string_view path, net::Result<T> (*decode)(std::string_view body)) {
  net::SignedRequest request;
  request.http.method = "GET";
  request.http.url = net::JoinUrl(URL, path, net::UrlJoin::InFolder);
  return send(std::move(request), decode);
}

template <class T>
net::Result<T> Client::post(std::string_view path, Form form,
                            net::Result<T> (*decode)(std::string_view body), bool once) {
  // Drawn once and used twice below: in the signed body and in the signature listed among the
  // request's secrets. A second Next() would give another number, and the listed signature would
  // no longer belong to this body.
  const std::string nonce = std::to_string(nonces_.Next());
  net::SignedRequest request;
  request.http.method = "POST";
  request.http.url = net::JoinUrl(URL, path, net::UrlJoin::InFolder);
  request.http.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.http.body = SignedBody(std::move(form), Key, Secret, UserName, nonce);
  request.http.once = once;
  request.secrets = {Key, Secret, RequestSignature(nonce, UserName, Key, Secret)};
  return send(std::move(request), decode);
}

net::Result<std::vector<Pair>> Client::CurrencyLimits() {
  auto output = get("currency_limits", DecodeOutput);
  if (!output) return net::Fail(std::move(output.error()));
  return std::move(output->Pairs);
}

net::Result<OrderBook> Client::OrderBook(const std::string& symbol1, const std::string& symbol2) {
  return get(PairPath("order_book", symbol1, symbol2), DecodeOrderBook);
}

net::Result<std::vector<BookEntry>> Client::OrderBookSide(const std::string& symbol1,
                                                          const std::string& symbol2,
                                                          BookSide side) {
  // Built by hand because get offers no way to set a sink, and send would run CheckReply over a
  // body that the reader has already taken.
  net::SignedRequest request;
  request.http.method = "GET";
  request.http.url =
      net::JoinUrl(URL, PairPath("order_book", symbol1, symbol2), net::UrlJoin::InFolder);
  // The body is read as it arrives; only the asked side's entries are kept. The error-reply
  // check is part of the one pass over it.
  BookSideReader reader(side);
  // The request holds a bare pointer, so the reader must stay alive until Call returns.
  request.http.sink = &reader;
  return pipeline_->Call(request, [&reader](const net::HttpResponse& response) {
    // Finish also learns whether the reply was cut short, so the reader can tell a partial book
    // from a whole one.
    return reader.Finish(response.body, !response.cut);
  });
}

net::Result<Ticker> Client::Ticker(const std::string& symbol1, const std::string& symbol2) {
  return get(PairPath("ticker", symbol1, symbol2), DecodeTicker);
}

net::Result<Order> Client::PlaceOrder(const std::string& symbol1, const std::string& symbol2,
                                      Side side, double amount, double price) {
  Form form{{"type", std::string(String(side))},
            {"amount", FormatDecimal(amount)},
            {"price", FormatDecimal(price)}};
  // The last argument sets `once`; the account reads leave it false.
  return post(PairPath("place_order", symbol1, symbol2), std::move(form), DecodeOrder, true);
}

net::Result<Orders> Client::OpenOrdersAll() {
  return post("open_orders/", {}, DecodeOrders);
}

net::Result<Orders> Client::OpenOrders(const std::string& symbol1, const std::string& symbol2) {
  return post(PairPath("open_orders", symbol1, symbol2), {}, DecodeOrders);
}

net::Result<Orders> Client::FilledOrders(const std::string& symbol1, const std::string& symbol2) {
  return ArchivedOrders(symbol1, symbol2, ArchiveStatus::Done);
}

net::Result<Orders> Client::ArchivedOrders(const std::string& symbol1, const std::string& symbol2,
                                           ArchiveStatus status) {
  // Without a lastTradeFrom the query falls to the window of placement dates.
  return ArchivedOrders(symbol1, symbol2, ArchiveQuery{status, std::nullopt});
}

net::Result<Orders> Client::ArchivedOrders(const std::string& symbol1, const std::string& symbol2,
                                           const ArchiveQuery& query) {
  // Computed for both branches, since its end closes either range. With lastTradeFrom 1700000000
  // the form gets lastTxDateFrom=1700000000 and lastTxDateTo, but no dateFrom or dateTo.
  const DateWindow window = LastTwelveMonths(clock_->Now());
  Form form;
  if (query.status) form["status"] = *query.status == ArchiveStatus::Done ? "d" : "cd";
  if (query.lastTradeFrom) {
    form["lastTxDateFrom"] = std::to_string(*query.lastTradeFrom);
    form["lastTxDateTo"] = std::to_string(window.to);
  } else {
    form["dateFrom"] = std::to_string(window.from);
    form["dateTo"] = std::to_string(window.to);
  }
  return post(PairPath("archived_orders", symbol1, symbol2), std::move(form), DecodeOrders);
}

// Costs one request for the pairs and then one per pair and status: 3 pairs with 2 statuses make 1
// + 3 * 2 = 7. An empty status list still fetches the pairs and returns no orders; a status given
// twice has its orders returned twice.
net::Result<Orders> Client::ArchivedOrdersAll(std::initializer_list<ArchiveStatus> statuses) {
  auto pairs = CurrencyLimits();
  if (!pairs) return net::Fail(std::move(pairs.error()));
  Orders all;
  for (const Pair& pair : *pairs) {
    for (const ArchiveStatus status : statuses) {
      auto orders = ArchivedOrders(pair.Symbol1, pair.Symbol2, status);
      if (!orders) return net::Fail(std::move(orders.error()));
      all.insert(all.end(), std::make_move_iterator(orders->begin()),
                 std::make_move_iterator(orders->end()));
    }
  }
  return all;
}

net::Status Client::CancelOrder(const std::string& id) {
  auto body = post("cancel_order/", Form{{"id", id}}, AnyBody, true);
  if (!body) return net::Fail(std::move(body.error()));
  return {};
}

std::optional<int> Client::PricePrecision(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace cexio
