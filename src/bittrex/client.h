// The program's own client for the ten requests of the Bittrex REST API (version 1.1) that the
// adapter and its sell loop use. Every request is a GET without a body; the four public ones carry
// no credentials, the six others are signed with the user's API key and secret (the `apisign`
// header, an HMAC-SHA512 of the whole URL). Each request is sent once, through one pipeline, and
// must be answered within 30 seconds. The client keeps one HTTP connection alive between calls and
// nothing else; it prints and logs nothing.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bittrex/records.h"
#include "bittrex/request.h"
#include "net/clock.h"
#include "net/http.h"
#include "net/nonce.h"
#include "net/pipeline.h"
#include "net/result.h"
#include "net/secret.h"

namespace bittrex {

// The longest a request may take before it fails with "timeout on reading data from Bittrex API".
inline constexpr std::chrono::milliseconds kRequestLimit{30'000};

class BittrexClient {
 public:
  // A client of the API at `url` (whose path is /api/v1.1); `key` and `secret` are empty for a
  // public client. Requests take at most kRequestLimit, or the shorter limit of `options`.
  // `clock` gives the nonces (nanoseconds since 1970, strictly increasing) and must outlive the
  // client.
  BittrexClient(std::string url, std::string key, std::string secret, net::HttpOptions options = {},
                net::Clock& clock = net::SystemClock());

  std::string URL;
  std::string Key;
  net::SecretString Secret;  // the HMAC key; never sent; wiped at the end

  // public/getmarkets: every market of the exchange.
  net::Result<std::vector<BittrexMarket>> GetMarkets();
  // public/getticker of the market (upper-cased).
  net::Result<BittrexTicker> GetTicker(const std::string& market);
  // public/getmarketsummary of the market (upper-cased).
  net::Result<std::vector<BittrexMarketSummary>> GetMarketSummary(const std::string& market);
  // public/getorderbook: one side ("buy" or "sell"; anything else is "buy"), depth brought into
  // 1..100.
  net::Result<std::vector<BittrexBookEntry>> GetOrderBook(const std::string& market,
                                                          std::string_view type, int depth);
  // market/buylimit: places a limit buy order and returns its uuid. Order requests (the two
  // placings and the cancel) are sent at most once: a lost reply is an error.
  net::Result<std::string> BuyLimit(const std::string& market, double quantity, double rate);
  // market/selllimit: places a limit sell order and returns its uuid.
  net::Result<std::string> SellLimit(const std::string& market, double quantity, double rate);
  // market/cancel of the order.
  net::Status Cancel(const std::string& uuid);
  // market/getopenorders: the open orders of all markets.
  net::Result<bittrexOrders> GetOpenOrders();
  // account/getorderhistory: the closed orders of all markets.
  net::Result<bittrexOrders> GetOrderHistory();
  // account/getorder: the order's detail.
  net::Result<BittrexOrderDetail> GetOrder(const std::string& uuid);

 private:
  // Sends a GET of `url` and returns `decode(response)`.
  template <class Decode>
  std::invoke_result_t<Decode, const net::HttpResponse&> send(net::SignedRequest request,
                                                              Decode decode);
  // Sends a GET of `url` and reads the envelope's "result" with `read`.
  template <class T, class Read>
  net::Result<T> call(net::SignedRequest request, Read read);
  template <class T, class Read>
  net::Result<T> publicCall(std::string_view path, const Query& query, Read read);
  // Fails at once, sending nothing, without an API key and secret.
  template <class T, class Read>
  net::Result<T> signedCall(std::string_view path, const Query& query, Read read,
                            bool once = false);
  net::Result<std::string> limitOrder(std::string_view path, const std::string& market,
                                      double quantity, double rate);

  std::unique_ptr<net::Pipeline> pipeline_;
  net::Nonces nonces_;
};

}  // namespace bittrex
