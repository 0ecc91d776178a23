// Sell of the GDAX adapter: asks for the credentials ("API secret", "API key", "GDAX passphrase",
// "GDAX user ID") and the Pushover keys, then follows the feed (sell_feed.h) until the stop or an
// error that ends it. In sandbox mode the feed and every REST call use the sandbox addresses, so
// a rehearsal never trades on the real exchange.
#pragma once

#include <cstdint>

#include "model/gdax/adapter.h"
#include "model/gdax/sell_feed.h"
#include "model/market.h"
#include "model/services.h"
#include "net/result.h"

namespace model {

// Fails, before anything is printed, with the first prompt error, "GDAX user ID is required", a
// secret that is not Base64 (without showing it) or a failed check of the Pushover user key;
// later, with the error that ended the loop. Returns nothing once stopped. The feed is the
// adapter's WebSocket address (or its sandbox), and the REST calls go through the adapter's
// clients.
net::Status RunGdaxSell(const Services& services, Gdax& adapter, double multiplier,
                        const Markets& hold, std::int64_t level, bool sandbox,
                        const CatchUp& catchUp, const GdaxFeedTiming& timing = {});

}  // namespace model
