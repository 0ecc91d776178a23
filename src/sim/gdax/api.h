// The GDAX stand-in: GDAX's REST API over the simulator's HTTP server and its WebSocket feed
// (gdax/feed.h), on one venue with GDAX's products and one demo account.
//
// Private requests are checked as GDAX checks them (gdax/wire.h): the four CB-ACCESS headers,
// a timestamp within 30 seconds, the key, the passphrase and the signature over timestamp,
// method, path with query and body. The market data (/products..., /time) is open to anyone.
// Refusals carry GDAX's {"message": ...} body; unknown paths answer 404 "NotFound".
//
// Under today's protocol (Context::api) it is Coinbase Exchange: every failed authentication is
// 401 Unauthorized; an order may carry a "client_oid" (a lower-case version-4 UUID), which its
// replies echo and GET or DELETE /orders/client:<oid> find it by; GET /orders requires "status"
// (repeatable, or "all") and "limit" (at most 1000); products, orders and fills come in today's
// shapes (replies_current.h). The market data is asked for without CB-ACCESS headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/exchange_api.h"
#include "sim/gdax/client_oids.h"
#include "sim/gdax/wire.h"

namespace sim {

class GdaxFeed;

class GdaxApi : public ExchangeApi {
 public:
  explicit GdaxApi(Context& context);
  ~GdaxApi() override;

  std::string Name() const override { return "GDAX"; }
  Venue& GetVenue() override { return venue_; }
  Response Handle(const Request& request) override;
  std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const override;
  std::vector<std::pair<std::string, std::string>> Credentials() const override;

  // The demo account's credentials.
  const GdaxCredentials& Demo() const { return credentials_; }
  // The feed's address: "ws://127.0.0.1:<port>".
  std::string FeedUrl() const;
  GdaxFeed& Feed() { return *feed_; }

 private:
  using Query = std::vector<std::pair<std::string, std::string>>;

  Response Route(const Request& request, const std::vector<std::string>& segments,
                 const Query& query);
  Response Products(const std::vector<std::string>& segments, const Query& query);
  Response PlaceOrder(const Request& request);
  Response CancelOrder(const std::string& id);
  // The venue's number of the order a path names: its id, or today "client:<oid>".
  std::optional<std::uint64_t> OrderNumber(const std::string& id) const;
  // An order as GDAX shows it in the generation spoken.
  std::string OrderJson(const Order& order, const MarketTerms& market, bool placed) const;
  bool Today() const { return context_.api == net::ApiGeneration::current; }
  Response ListOrders(const Query& query) const;
  Response ShowOrder(const std::string& id) const;
  Response ListFills(const Query& query) const;
  Response Accounts() const;
  // A refusal: GDAX's error body with `status`, and the event line `event` ("refused" for an
  // order GDAX turns down, "rejected" for a request that fails a check).
  Response Refuse(unsigned status, const std::string& message, const std::string& event,
                  const Request& request);

  Context& context_;
  GdaxCredentials credentials_;
  Venue venue_;
  GdaxClientOids clientOids_;
  std::int64_t sequence_ = 3;  // of the books
  std::unique_ptr<GdaxFeed> feed_;
};

}  // namespace sim
