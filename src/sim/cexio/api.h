// The CEX.IO stand-in of the 2018 protocol: CEX.IO's REST API under "/api/" on the simulator's
// HTTP server, over a venue with CEX.IO's pairs and one demo account. MakeCexio makes this one
// under DIPHARVESTER_API=2018 and today's (api_current.h) otherwise.
//
//   GET  currency_limits, ticker/S1/S2, order_book/S1/S2        public, unsigned
//   POST place_order/S1/S2, open_orders/[S1/S2], archived_orders/S1/S2, cancel_order/,
//        balance/                                              signed form (cexio/wire.h)
//
// Replies have the shapes of CEX.IO's documented examples (cexio/replies.h). A refused request
// gets CEX.IO's {"error": ...} with status 200; a path CEX.IO does not have gets its web
// server's 404 page. An order fills in parts on the venue: until the last part it stays in the
// open orders with its "pending" amount going down; then it is listed by archived_orders with
// status "d". With a request limit set (Context::cexioLimit), a signed request beyond it is
// answered {"error": "Rate limit exceeded"}. Every refused request, and every request that fails a check, is written to the
// event log (the venue's orders and fills are written by the simulator, venue_log.h).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/cexio/wire.h"
#include "sim/cexio/markets.h"
#include "sim/exchange_api.h"
#include "sim/form.h"

namespace sim {

class CexioApi final : public ExchangeApi {
 public:
  explicit CexioApi(Context& context);

  std::string Name() const override { return "CEX.IO"; }
  Venue& GetVenue() override { return venue_; }
  Response Handle(const Request& request) override;
  std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const override;
  std::vector<std::pair<std::string, std::string>> Credentials() const override;

  // An order's id as CEX.IO writes it, and back; nothing for text that names no order.
  static std::string OrderId(std::uint64_t id);
  static std::optional<std::uint64_t> ParseOrderId(const std::string& text);

 private:
  // The request's operation and the pair its path names ("" when none).
  struct Call {
    std::string path;       // below "/api/": "place_order/BTC/USD"
    std::string operation;  // "place_order"
    std::string symbol1;
    std::string symbol2;
    FormFields form;
  };

  Response Route(const Request& request);
  Response Public(const Request& request, const Call& call);
  Response Private(const Request& request, Call& call);
  // Why a private request fails the key, signature and nonce checks; nothing when it passes.
  std::optional<std::string> CheckSigned(const Request& request, const FormFields& form);

  Response Ticker(const Call& call, const cexio::PairLimits& pair);
  Response OrderBook(const Request& request, const cexio::PairLimits& pair);
  Response PlaceOrder(const Call& call, const cexio::PairLimits& pair);
  Response OpenOrders(const cexio::PairLimits* pair);
  Response ArchivedOrders(const Call& call, const cexio::PairLimits& pair);
  Response CancelOrder(const Call& call);
  Response Balance();

  // Whether the account's signed request is over CEX.IO's limit; counts it.
  bool OverLimit();

  // An error reply for a request that failed a check ("rejected") or that the exchange turned
  // down ("refused"), written to the event log with the path and the reason.
  Response Rejected(const std::string& path, const std::string& reason);
  Response Refused(const std::string& path, const std::string& reason);

  Context& context_;
  Venue venue_;
  cexio::NonceGuard nonces_;
  std::uint64_t bookId_ = 158217212;  // the order book's snapshot id, one more per reply
  std::deque<Clock::time_point> requests_;  // the signed requests within the limit's window
};

}  // namespace sim
