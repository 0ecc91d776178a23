// The Bittrex stand-in: Bittrex's REST API, version 1.1, under /api/v1.1 on the simulator's HTTP
// server, on top of one venue. Every request is a GET. The public paths (public/...) need no
// credentials; the others (market/..., account/...) carry the demo API key and a nonce in their
// query and, in the "apisign" header, the HMAC-SHA512 of the whole URL keyed with the demo secret;
// a nonce that does not grow is refused. Answers are 200 with Bittrex's envelope, refusals
// {"success":false,"message":"INSUFFICIENT_FUNDS",...}; a path Bittrex does not have gets the web
// server's 404 page.
//
// Markets, by Bittrex's names (the currency of the prices first): USD-BTC, USDT-BTC, BTC-LTC and
// BTC-ETH. Orders show in market/getopenorders while they rest, with "QuantityRemaining" going
// down as they fill in parts, and in account/getorderhistory once they are filled, or cancelled
// after a part of them traded.
//
// The venue's own event lines tell of orders placed, filled and cancelled; the stand-in adds
// "refused" for orders Bittrex would not take and "rejected" for requests that fail its checks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/bittrex/replies.h"
#include "sim/bittrex/wire.h"
#include "sim/exchange_api.h"

namespace sim {

class BittrexApi final : public ExchangeApi {
 public:
  // The demo account's credentials, in the order the bot asks for them.
  static constexpr const char* kDemoKey = "2d5c8f0e3a7b41c69e0f4b8a1c6d3e52";
  static constexpr const char* kDemoSecret = "9b14e7c2f05a4d8e86c3b0a9d7e1f246";

  explicit BittrexApi(Context& context);

  std::string Name() const override { return "Bittrex"; }
  Venue& GetVenue() override { return venue_; }
  Response Handle(const Request& request) override;
  std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const override;
  std::vector<std::pair<std::string, std::string>> Credentials() const override;

 private:
  using Fields = bittrex_wire::QueryFields;
  using Answer = std::string (BittrexApi::*)(const std::string& path, const Fields& fields);
  struct Route {
    const char* path;  // below /api/v1.1/
    bool isSigned;
    Answer answer;
  };
  static const std::vector<Route>& Routes();

  // The refusal of a signed request that fails a check; empty when it passes all.
  std::string checkSigned(const Request& request, const Fields& fields);
  // A refusal in Bittrex's words, with a "refused" event line.
  std::string refuse(const std::string& path, const std::string& message, sim::Fields details = {});
  // The market named by the query's "market" (any case), or a refusal's message in `problem`.
  const bittrex_replies::Listing* market(const Fields& fields, std::string& problem) const;
  // The order named by the query's "uuid", or a refusal's message in `problem`.
  const Order* order(const Fields& fields, std::string& problem) const;
  std::string nameOf(const std::string& key) const;

  std::string getMarkets(const std::string& path, const Fields& fields);
  std::string getTicker(const std::string& path, const Fields& fields);
  std::string getMarketSummary(const std::string& path, const Fields& fields);
  std::string getOrderBook(const std::string& path, const Fields& fields);
  std::string buyLimit(const std::string& path, const Fields& fields);
  std::string sellLimit(const std::string& path, const Fields& fields);
  std::string limit(const std::string& path, const Fields& fields, Side side);
  std::string cancel(const std::string& path, const Fields& fields);
  std::string getOpenOrders(const std::string& path, const Fields& fields);
  std::string getOrderHistory(const std::string& path, const Fields& fields);
  std::string getOrder(const std::string& path, const Fields& fields);
  std::string getBalances(const std::string& path, const Fields& fields);

  EventLog& log_;
  double feeRate_;
  std::vector<bittrex_replies::Listing> listings_;
  Venue venue_;
  std::string lastNonce_;  // the last nonce accepted with the demo key
};

}  // namespace sim
