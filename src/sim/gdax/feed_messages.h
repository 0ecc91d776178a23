// The messages of the GDAX stand-in's feed, as JSON texts: those of the account's orders
// ("received", "open", "match", "done") and the heartbeats. Under today's protocol an order's
// messages also carry its "client_oid" (received), the maker's fee rate (match) and, on a cancel,
// a "cancel_reason" (done).
#pragma once

#include <cstdint>
#include <string>

#include "sim/gdax/wire.h"
#include "sim/venue.h"

namespace sim {

// What an order's message carries beside the event.
struct GdaxMessageFacts {
  std::int64_t sequence = 0;
  // The account, whose user and profile ids an authenticated connection's messages name; none
  // for an unauthenticated connection.
  const GdaxCredentials* user = nullptr;
  bool today = false;
  std::string clientOid;  // the order's; today's "received" carries it when not empty
  double feeRate = 0;     // the maker's, which today's "match" names
};

// The cancel reason today's "done" gives an order the account cancelled itself; Coinbase's list
// (101 to 107) names only the exchange's own reasons.
inline constexpr char kGdaxUserCancelReason[] = "user canceled";

// The message of `event` of an order of `market`.
std::string GdaxOrderMessage(const Event& event, const MarketTerms& market,
                             const GdaxMessageFacts& facts);

// A heartbeat of `product`: its latest sequence number and last trade at `now`.
std::string GdaxHeartbeatMessage(const std::string& product, std::int64_t sequence,
                                 std::int64_t lastTrade, Time now);

}  // namespace sim
