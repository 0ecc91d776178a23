#include "gdax/client.h"

#include "gdax/book_reader.h"
#include "gdax/client_oid.h"

namespace gdax {

namespace {

// A reply whose body is not read.
net::Status NoBody(const net::HttpResponse&) {
  return {};
}

// A path with the product or order as its second segment: "/products/BTC-EUR/ticker".
std::string ProductPath(const std::string& product, std::string_view operation) {
  std::string path = "/products/";
  path += PathSegment(product);
  path += operation;
  return path;
}

template <class T>
auto BodyDecoder(net::Result<T> (*decode)(std::string_view)) {
  return [decode](const net::HttpResponse& response) { return decode(response.body); };
}

}  // namespace

GdaxClient::GdaxClient(std::string url, std::string secret, std::string key, std::string passphrase,
                       net::HttpOptions options, net::Clock& clock, Protocol protocol)
    : URL(std::move(url)),
      Secret(std::move(secret)),
      Key(std::move(key)),
      Passphrase(std::move(passphrase)),
      pipeline_(std::make_unique<net::Pipeline>(std::move(options), clock)),
      clock_(&clock),
      protocol_(protocol) {}

net::Result<net::SignedRequest> GdaxClient::sign(std::string_view method, std::string_view path,
                                                 std::string_view body, bool once) {
  const std::string timestamp = Timestamp(clock_->Now());
  auto signature = gdaxGenerateSignature(SignedText(timestamp, method, path, body), Secret);
  if (!signature) return net::Fail(std::move(signature.error()));
  net::SignedRequest request;
  request.http.method = std::string(method);
  request.http.url = URL + std::string(path);
  request.http.headers = {
      {"Accept", "application/json"},
      {"Content-Type", "application/json"},
      {"User-Agent", "dipharvester/" DIPHARVESTER_VERSION},
  };
  // Today's exchange documents no signature of the public market data, which a client without
  // credentials is for: it asks without one.
  if (protocol_ == Protocol::v2018 || !Key.empty()) {
    request.http.headers.insert(request.http.headers.end(),
                                {{"CB-ACCESS-KEY", Key},
                                 {"CB-ACCESS-PASSPHRASE", Passphrase},
                                 {"CB-ACCESS-TIMESTAMP", timestamp},
                                 {"CB-ACCESS-SIGN", *signature}});
  }
  request.http.body = std::string(body);
  request.http.once = once;
  request.secrets = {Key, Secret, Passphrase, *signature};
  return request;
}

net::Result<std::vector<GdaxProduct>> GdaxClient::FetchProducts() {
  auto products = Call("GET", "/products", "", false, BodyDecoder(DecodeProducts));
  // Today's list pads every step to eight places ("0.01000000"), which are not the step's own.
  if (products && protocol_ == Protocol::current) {
    for (GdaxProduct& product : *products) {
      product.QuoteIncrement = std::string(WithoutTrailingZeros(product.QuoteIncrement));
    }
  }
  return products;
}

net::Result<GdaxBook> GdaxClient::FetchBook(const std::string& product, int level) {
  return Call("GET", ProductPath(product, "/book?level=" + std::to_string(level)), "", false,
              BodyDecoder(DecodeBook));
}

net::Result<std::vector<GdaxPriceSize>> GdaxClient::FetchBookSide(const std::string& product,
                                                                  int level, GdaxBookSide side) {
  // The body is read as it arrives; only the asked side's prices and sizes are kept.
  BookSideReader reader(side);
  return Call(
      "GET", ProductPath(product, "/book?level=" + std::to_string(level)), "", false,
      [&reader](const net::HttpResponse& response) {
        return reader.Finish(response.body, !response.cut);
      },
      &reader);
}

net::Result<GdaxTicker> GdaxClient::FetchTicker(const std::string& product) {
  return Call("GET", ProductPath(product, "/ticker"), "", false, BodyDecoder(DecodeTicker));
}

net::Result<GdaxStats> GdaxClient::FetchStats(const std::string& product) {
  return Call("GET", ProductPath(product, "/stats"), "", false, BodyDecoder(DecodeStats));
}

net::Result<GdaxOrder> GdaxClient::PostOrder(GdaxOrder order) {
  if (order.Type.empty()) order.Type = "limit";
  if (protocol_ == Protocol::current && order.ClientOid.empty()) order.ClientOid = NewClientOid();
  auto body = protocol_ == Protocol::current ? EncodePlacing(order) : EncodeOrder(order);
  if (!body) return net::Fail(std::move(body.error()));
  return Call("POST", "/orders", *body, true, BodyDecoder(DecodeOrder));
}

net::Status GdaxClient::DeleteOrder(const std::string& id) {
  if (id.empty()) return net::Fail("gdax: no order id to cancel");
  return Call("DELETE", "/orders/" + PathSegment(id), "", true, NoBody);
}

net::Result<GdaxOrder> GdaxClient::FetchOrder(const std::string& id) {
  if (id.empty()) return net::Fail("gdax: no order id to look up");
  return Call("GET", "/orders/" + PathSegment(id), "", false, BodyDecoder(DecodeOrder));
}

net::Result<GdaxOrder> GdaxClient::FetchOrderByClientOid(const std::string& clientOid) {
  if (clientOid.empty()) return net::Fail("gdax: no client_oid to look up");
  return Call("GET", "/orders/client:" + PathSegment(clientOid), "", false,
              BodyDecoder(DecodeOrder));
}

GdaxPager<GdaxOrder> GdaxClient::PageOrders(const std::string& status) {
  Query query;
  if (!status.empty()) query["status"] = status;
  if (protocol_ == Protocol::current) {
    if (status.empty()) query["status"] = "all";
    query["limit"] = "100";
  }
  return GdaxPager<GdaxOrder>(*this, "/orders", std::move(query), DecodeOrders);
}

GdaxPager<GdaxFill> GdaxClient::PageFills(const std::string& order, const std::string& product) {
  Query query;
  if (!order.empty()) query["order_id"] = order;
  if (!product.empty()) query["product_id"] = product;
  GdaxPager<GdaxFill> pager(*this, "/fills", std::move(query), DecodeFills);
  if (protocol_ == Protocol::current && order.empty() && product.empty()) {
    pager.Unsendable("gdax: the fills are listed by order or by product only");
  }
  return pager;
}

}  // namespace gdax
