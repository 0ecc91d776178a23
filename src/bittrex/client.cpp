#include "bittrex/client.h"

#include <algorithm>
#include <utility>

#include "bittrex/book_reader.h"
#include "bittrex/envelope.h"

namespace bittrex {

namespace {

// The HTTP layer's text for a request that ran out of time.
constexpr std::string_view kTimeLimitExceeded = "time limit exceeded";

net::HttpOptions WithLimit(net::HttpOptions options) {
  if (options.requestTimeout.count() <= 0 || options.requestTimeout > kRequestLimit) {
    options.requestTimeout = kRequestLimit;
  }
  return options;
}

// A reply whose "result" is not read.
net::Status IgnoreResult(simdjson::dom::element, bool&) {
  return {};
}

}  // namespace

BittrexClient::BittrexClient(std::string url, std::string key, std::string secret,
                             net::HttpOptions options, net::Clock& clock)
    : URL(std::move(url)),
      Key(std::move(key)),
      Secret(std::move(secret)),
      pipeline_(std::make_unique<net::Pipeline>(WithLimit(std::move(options)), clock)),
      nonces_(clock) {}

template <class Decode>
std::invoke_result_t<Decode, const net::HttpResponse&> BittrexClient::send(
    net::SignedRequest request, Decode decode) {
  request.http.method = "GET";
  request.http.headers.push_back({"Accept", "application/json"});
  auto result = pipeline_->Call(request, decode);
  if (!result && !result.error().refused && result.error().message.ends_with(kTimeLimitExceeded)) {
    result.error().message = "timeout on reading data from Bittrex API";
  }
  return result;
}

template <class T, class Read>
net::Result<T> BittrexClient::call(net::SignedRequest request, Read read) {
  return send(std::move(request), [&read](const net::HttpResponse& response) {
    return DecodeReply<T>(response, read);
  });
}

template <class T, class Read>
net::Result<T> BittrexClient::publicCall(std::string_view path, const Query& query, Read read) {
  net::SignedRequest request;
  request.http.url = PublicUrl(URL, path, query);
  return call<T>(std::move(request), read);
}

template <class T, class Read>
net::Result<T> BittrexClient::signedCall(std::string_view path, const Query& query, Read read,
                                         bool once) {
  if (Key.empty() || Secret.empty()) {
    return net::Fail("You need to set API Key and API Secret to call this method");
  }
  const std::string nonce = std::to_string(nonces_.Next());
  net::SignedRequest request;
  request.http.url = SignedUrl(URL, path, query, Key, nonce);
  const std::string signature = Sign(request.http.url, Secret);
  request.http.headers.push_back({"apisign", signature});
  request.http.once = once;
  request.secrets = {Key, Secret, signature};
  return call<T>(std::move(request), read);
}

net::Result<std::vector<BittrexMarket>> BittrexClient::GetMarkets() {
  return publicCall<std::vector<BittrexMarket>>("public/getmarkets", {}, ReadMarkets);
}

net::Result<BittrexTicker> BittrexClient::GetTicker(const std::string& market) {
  return publicCall<BittrexTicker>("public/getticker", {{"market", UpperMarket(market)}},
                                   ReadTicker);
}

net::Result<std::vector<BittrexMarketSummary>> BittrexClient::GetMarketSummary(
    const std::string& market) {
  return publicCall<std::vector<BittrexMarketSummary>>(
      "public/getmarketsummary", {{"market", UpperMarket(market)}}, ReadSummaries);
}

net::Result<std::vector<BittrexBookEntry>> BittrexClient::GetOrderBook(const std::string& market,
                                                                       std::string_view type,
                                                                       int depth) {
  const Query query{{"market", UpperMarket(market)},
                    {"type", std::string(BookType(type))},
                    {"depth", std::to_string(BookDepth(depth))}};
  // The body is read as it arrives; only the entries' numbers are kept.
  BookReader reader;
  net::SignedRequest request;
  request.http.url = PublicUrl(URL, "public/getorderbook", query);
  request.http.sink = &reader;
  return send(std::move(request),
              [&reader](const net::HttpResponse& response) { return reader.Finish(response); });
}

net::Result<std::string> BittrexClient::limitOrder(std::string_view path, const std::string& market,
                                                   double quantity, double rate) {
  const Query query{{"market", market}, {"quantity", Fixed8(quantity)}, {"rate", Fixed8(rate)}};
  return signedCall<std::string>(path, query, ReadUuid, true);
}

net::Result<std::string> BittrexClient::BuyLimit(const std::string& market, double quantity,
                                                 double rate) {
  return limitOrder("market/buylimit", market, quantity, rate);
}

net::Result<std::string> BittrexClient::SellLimit(const std::string& market, double quantity,
                                                  double rate) {
  return limitOrder("market/selllimit", market, quantity, rate);
}

net::Status BittrexClient::Cancel(const std::string& uuid) {
  auto done = signedCall<bool>("market/cancel", {{"uuid", uuid}}, IgnoreResult, true);
  if (!done) return net::Fail(std::move(done.error()));
  return {};
}

net::Result<bittrexOrders> BittrexClient::GetOpenOrders() {
  return signedCall<bittrexOrders>("market/getopenorders", {}, ReadOrders);
}

net::Result<bittrexOrders> BittrexClient::GetOrderHistory() {
  return signedCall<bittrexOrders>("account/getorderhistory", {}, ReadOrders);
}

net::Result<BittrexOrderDetail> BittrexClient::GetOrder(const std::string& uuid) {
  return signedCall<BittrexOrderDetail>("account/getorder", {{"uuid", uuid}}, ReadOrderDetail);
}

}  // namespace bittrex
