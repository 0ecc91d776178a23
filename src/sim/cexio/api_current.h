// The CEX.IO stand-in under today's protocol (Spot Trading, Context::api current): every request a
// POST of a JSON object below "/api/spot/", on the same venue as the 2018 stand-in's.
//
//   rest-public/get_pairs_info, get_ticker {"pairs"}, get_order_book {"pair"}     unsigned
//   rest/do_my_new_order, get_my_orders, do_cancel_my_order                        X-AGGR signed
//
// A private request is checked as CEX.IO documents it (aggr_check.h) over the body's exact bytes.
// Orders are taken for the demo sub-account only: one without an accountId is refused with "API
// orders from Main account are not allowed". get_my_orders lists the open orders, the one order
// an orderId or clientOrderId names, or with "archived" the closed ones taken since
// "serverCreateTimestampFrom" (required, at most 365 days back), newest first, a page at a time.
// An order the venue does not take comes back with HTTP 200 and status "REJECTED"; other
// refusals are {"error": ...} with a non-200 status. With a request limit set
// (Context::cexioLimit), a signed request beyond it is answered {"error": "API rate limit
// reached"}. Every refused request is written to the event log.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/cexio/replies_current.h"
#include "sim/exchange_api.h"

namespace sim {

class CexioCurrentApi final : public ExchangeApi {
 public:
  explicit CexioCurrentApi(Context& context);

  std::string Name() const override { return "CEX.IO"; }
  Venue& GetVenue() override { return venue_; }
  Response Handle(const Request& request) override;
  std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const override;
  std::vector<std::pair<std::string, std::string>> Credentials() const override;

 private:
  // The request: its action and the body's members (strings' text, other values as JSON).
  struct Call {
    std::string action;
    std::map<std::string, std::string> members;
    std::string Value(const std::string& name) const;
    bool Has(const std::string& name) const { return members.contains(name); }
  };

  Response Route(const Request& request);
  Response Public(const Call& call);
  Response Private(const Call& call);

  Response NewOrder(const Call& call);
  Response MyOrders(const Call& call);
  Response CancelOrder(const Call& call);

  // The order's JSON as today's CEX.IO writes it.
  std::string OrderJson(const Order& order) const;
  // Whether the account's signed request is over the limit; counts it.
  bool OverLimit();

  // An {"error"} reply with `status` for a request that failed a check ("rejected") or that the
  // exchange turned down ("refused"), written to the event log with the action and the reason.
  Response Rejected(const std::string& action, const std::string& reason, unsigned status);
  Response Refused(const std::string& action, const std::string& reason, unsigned status = 400);

  Context& context_;
  Venue venue_;
  std::map<std::uint64_t, cexio::OrderTags> tags_;        // by venue order id
  std::map<std::string, std::uint64_t> byClientOrderId_;  // the orders placed through the API
  std::deque<Clock::time_point> requests_;  // the signed requests within the limit's window
};

}  // namespace sim
