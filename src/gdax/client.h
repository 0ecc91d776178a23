// The program's own client for the GDAX REST API. Every request, the public market data
// included, goes through Call: signed with the CB-ACCESS headers (a client without credentials
// signs with an empty key, passphrase and secret), sent on the client's kept-alive connection,
// and successful only with status 200. The client keeps that connection and nothing else; it
// prints and logs nothing, caches and retries nothing.
//
//   gdax::GdaxClient client(url, secret, key, passphrase);
//   auto order = client.FetchOrder(id);
//   for (auto pager = client.PageOrders("open"); pager.More();) {
//     auto page = pager.FetchPage();
//     if (!page) return page.error();
//     ...
//   }
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gdax/book.h"
#include "gdax/fill.h"
#include "gdax/order.h"
#include "gdax/product.h"
#include "gdax/protocol.h"
#include "gdax/reply.h"
#include "gdax/request.h"
#include "gdax/ticker.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace gdax {

template <class Record>
class GdaxPager;

class GdaxClient {
 public:
  // A client of the API at `url` (no path: "https://api.exchange.coinbase.com") that speaks
  // `protocol`. `clock` gives the timestamps and must outlive the client. The secret is checked
  // when a request is signed.
  GdaxClient(std::string url, std::string secret, std::string key, std::string passphrase,
             net::HttpOptions options = {}, net::Clock& clock = net::SystemClock(),
             Protocol protocol = Protocol::v2018);

  std::string URL;
  net::SecretString
      Secret;  // standard Base64; its bytes are the HMAC key; never sent; wiped at the end
  std::string Key;
  net::SecretString Passphrase;

  // Sends one signed request for `path` (with its query string) with `body` as its JSON body
  // (empty for none) and returns `decode(response)` of a status-200 reply; any other status is
  // the error of CheckReply. A secret that is not Base64 fails with kBadSecret before anything
  // is sent. `once` marks an order request (placing, cancelling), which goes out at most once.
  // No secret appears in an error. A `sink` takes the body as it arrives (see net::HttpRequest).
  template <class Decode>
  std::invoke_result_t<Decode, const net::HttpResponse&> Call(std::string_view method,
                                                              std::string_view path,
                                                              std::string_view body, bool once,
                                                              Decode decode,
                                                              net::BodySink* sink = nullptr);

  // Every product (market) of the exchange. Today's price steps come without the zeros that
  // pad them to eight places.
  net::Result<std::vector<GdaxProduct>> FetchProducts();
  // The product's order book at `level` (1, 2 or 3: the whole book, one entry per order).
  net::Result<GdaxBook> FetchBook(const std::string& product, int level);
  // One side of the product's order book at `level`, prices and sizes only; the other side is
  // not read.
  net::Result<std::vector<GdaxPriceSize>> FetchBookSide(const std::string& product, int level,
                                                        GdaxBookSide side);
  // The product's ticker.
  net::Result<GdaxTicker> FetchTicker(const std::string& product);
  // The product's statistics of the last 24 hours.
  net::Result<GdaxStats> FetchStats(const std::string& product);
  // Places `order` (an empty type is sent as "limit") and returns it as GDAX stored it. Sent at
  // most once: a lost reply is an error, and the order may stand. Today's protocol gives an order
  // without a client_oid a new one (client_oid.h), which the reply and FetchOrderByClientOid
  // then find it by.
  net::Result<GdaxOrder> PostOrder(GdaxOrder order);
  // The order the program placed with `clientOid`, open or done (today's protocol only:
  // GET /orders/client:<oid>).
  net::Result<GdaxOrder> FetchOrderByClientOid(const std::string& clientOid);
  // Cancels the order `id`, at most once; the reply body is not read. An empty id is refused
  // before anything is sent (DELETE /orders would cancel every open order).
  net::Status DeleteOrder(const std::string& id);
  // The order `id`, open or done.
  net::Result<GdaxOrder> FetchOrder(const std::string& id);
  // A walk over the pages of the user's orders, of `status` when not empty ("open"). Today's
  // protocol requires a status ("all" for none) and a limit: 100 a page, which is within the
  // maximum wherever the reference gives one (100 or 1000).
  GdaxPager<GdaxOrder> PageOrders(const std::string& status);
  // A walk over the pages of the user's fills, of the order and of the product when not empty.
  // Today's protocol requires one of the two: without both, the walk's first page fails before
  // anything is sent.
  GdaxPager<GdaxFill> PageFills(const std::string& order, const std::string& product);
  Protocol Speaks() const { return protocol_; }

 private:
  // The request with its headers and signature, or kBadSecret.
  net::Result<net::SignedRequest> sign(std::string_view method, std::string_view path,
                                       std::string_view body, bool once);

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Clock* clock_;
  Protocol protocol_;
};

// The state of a paged listing. GDAX answers each page with the cursors "CB-BEFORE" (newer
// items) and "CB-AFTER" (older items); the next page is asked for with after=<CB-AFTER>. The
// walk ends after a failed page, a page without a CB-AFTER cursor, an empty page, or a page
// whose CB-AFTER is the cursor it was asked with (a server that does not move on). A pager must
// not outlive the client that made it.
template <class Record>
class GdaxPager {
 public:
  using Decode = net::Result<std::vector<Record>> (*)(std::string_view body);

  GdaxPager(GdaxClient& client, std::string path, Query query, Decode decode)
      : client_(&client), path_(std::move(path)), query_(std::move(query)), decode_(decode) {}

  // Starts the walk at the page after the cursor `after` (a CB-AFTER of an earlier walk), as a
  // walk resumed where it stopped.
  void StartAfter(std::string after) { after_ = std::move(after); }
  // Makes the walk's first page fail with `why` before anything is sent: a listing the
  // exchange would refuse as asked.
  void Unsendable(std::string why) { unsendable_ = std::move(why); }
  // True until the walk has ended.
  bool More() const { return more_; }
  const std::string& Before() const { return before_; }
  const std::string& After() const { return after_; }

  // The next page: GET of the path with the extra query values and the "after" cursor, names
  // in sorted order ("/orders?after=123&status=open").
  net::Result<std::vector<Record>> FetchPage() {
    if (!unsendable_.empty()) {
      more_ = false;
      return net::Fail(unsendable_);
    }
    Query query = query_;
    if (!after_.empty()) query["after"] = after_;
    std::vector<std::string> before;
    std::vector<std::string> after;
    auto page =
        client_->Call("GET", PathWithQuery(path_, query), "", false,
                      [&](const net::HttpResponse& response) -> net::Result<std::vector<Record>> {
                        before = response.HeaderValues("CB-BEFORE");
                        after = response.HeaderValues("CB-AFTER");
                        return decode_(response.body);
                      });
    if (!page) {
      more_ = false;
      return page;
    }
    const std::string asked = after_;
    before_ = before.empty() ? "" : before.front();
    after_ = after.empty() ? "" : after.front();
    more_ = !after_.empty() && after_ != asked && !page->empty();
    return page;
  }

 private:
  GdaxClient* client_;
  std::string path_;
  Query query_;
  Decode decode_;
  std::string before_;
  std::string after_;
  std::string unsendable_;
  bool more_ = true;
};

template <class Decode>
std::invoke_result_t<Decode, const net::HttpResponse&> GdaxClient::Call(std::string_view method,
                                                                        std::string_view path,
                                                                        std::string_view body,
                                                                        bool once, Decode decode,
                                                                        net::BodySink* sink) {
  using Result = std::invoke_result_t<Decode, const net::HttpResponse&>;
  auto request = sign(method, path, body, once);
  if (!request) return net::Fail(std::move(request.error()));
  request->http.sink = sink;
  return pipeline_->Call(*request, [&decode](const net::HttpResponse& response) -> Result {
    if (auto status = CheckReply(response); !status) return net::Fail(std::move(status.error()));
    return decode(response);
  });
}

}  // namespace gdax
