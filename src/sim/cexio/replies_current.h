// Today's CEX.IO (Spot Trading) replies, in the shapes of its documentation and official client:
// {"ok": "ok", "data": ...} on success, {"error": "<reason>"} with a non-200 status otherwise;
// amounts, prices and times in milliseconds as strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/cexio/markets.h"
#include "sim/venue.h"

namespace sim::cexio {

// {"ok":"ok","data":<data>} around already written JSON.
std::string OkReply(std::string_view data);

// get_pairs_info: every pair with its limits, in their order.
std::string PairsInfoData(const std::vector<PairLimits>& pairs);

// get_ticker: {"<BASE-QUOTE>": {...}} for one pair.
std::string CurrentTickerData(const MarketTerms& terms, const Ticker& ticker);

// get_order_book: the time, the currencies and both sides as [price, amount] string pairs.
std::string CurrentBookData(const MarketTerms& terms, const std::vector<Level>& bids,
                            const std::vector<Level>& asks, Time time);

// What today's CEX.IO tells of an order beside the venue's record: the ids given to it.
struct OrderTags {
  std::string clientOrderId;
  std::string accountId;
};

// An order as get_my_orders lists it and do_my_new_order answers it: status NEW,
// PARTIALLY_FILLED, FILLED or CANCELLED, with its requested and executed amounts.
std::string CurrentOrderJson(const std::string& id, const Order& order, const MarketTerms& terms,
                             const OrderTags& tags);

// An order CEX.IO read and did not take, as do_my_new_order answers it with HTTP 200: status
// REJECTED with a code and the reason.
std::string RejectedOrderJson(const OrderTags& tags, const std::string& currency1,
                              const std::string& currency2, const std::string& side, int code,
                              std::string_view reason);

}  // namespace sim::cexio
