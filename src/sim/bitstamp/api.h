// The Bitstamp stand-in: Bitstamp's REST API (version 2) under /api/v2 on top of a venue. Every
// request is a form POST signed with the demo keys (the public ticker and order book take any
// request); replies and refusals come in the shapes of Bitstamp's documented examples. The venue's
// own event lines tell what was placed, filled and cancelled; the stand-in adds "refused" for
// what Bitstamp turns down and "rejected" for requests that fail its checks or miss its paths.
//
//   POST /api/v2/ticker/btceur/            the ticker
//   POST /api/v2/order_book/btceur/        the book, both sides
//   POST /api/v2/buy/btceur/               a limit buy: amount, price
//   POST /api/v2/sell/btceur/              a limit sell: amount, price
//   POST /api/v2/open_orders/all/          open orders of every market (or of /btceur/)
//   POST /api/v2/cancel_order/             cancels: id
//   POST /api/v2/order_status/             an order with its trades: id
//   POST /api/v2/user_transactions/        the trades, newest first (or of /btceur/)
//   POST /api/v2/balance/                  the balances (or of /btceur/)
//
// Under today's protocol (Context::api) the ticker and order book are GETs, every other request
// is signed with the X-Auth headers (x_auth.h) and its 2xx reply carries X-Server-Auth-Signature,
// refusals of the signature come with status 403, the demo account has no customer ID, and orders
// come in today's shapes (replies_current.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/bitstamp/markets.h"
#include "sim/bitstamp/wire.h"
#include "sim/bitstamp/x_auth.h"
#include "sim/exchange_api.h"

namespace sim {

class BitstampApi : public ExchangeApi {
 public:
  explicit BitstampApi(Context& context);

  std::string Name() const override { return "Bitstamp"; }
  Venue& GetVenue() override { return venue_; }
  Response Handle(const Request& request) override;
  std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const override;
  std::vector<std::pair<std::string, std::string>> Credentials() const override;

  // The demo account's API key, secret and customer id.
  static const BitstampKeys& DemoKeys();

 private:
  Response route(const Request& request, const std::string& path);
  // Today's check of a private request: its X-Auth headers; the refusal, if any.
  std::optional<BitstampAuthError> checkCurrent(const Request& request);
  Response ticker(const BitstampMarket& market);
  Response orderBook(const BitstampMarket& market);
  Response place(const std::string& path, const BitstampMarket& market, Side side,
                 const FormFields& form);
  Response openOrders(const BitstampMarket* market);
  Response cancel(const std::string& path, const FormFields& form);
  Response orderStatus(const std::string& path, const FormFields& form);
  Response transactions(const std::string& path, const BitstampMarket* market,
                        const FormFields& form);
  Response balance(const BitstampMarket* market);

  // An error reply for a request Bitstamp carries out no further, written as a "refused" event.
  Response refuse(const std::string& path, const std::string& reasonJson,
                  const std::string& reasonText);
  // An error reply for a request that failed a check (key, signature, nonce), written as a
  // "rejected" event.
  Response reject(const std::string& path, const std::string& reason, const std::string& code);
  // The web server's 404 page for a path the API does not have, written as a "rejected" event.
  Response notFound(const std::string& path, const std::string& why);

  Context& context_;
  Venue venue_;
  BitstampNonces nonces_;
  XAuthNonces currentNonces_;
};

}  // namespace sim
