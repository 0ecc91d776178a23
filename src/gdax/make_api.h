// The one place that picks the protocol a GDAX client speaks by the program's protocol
// generation: GDAX's of 2018, or today's Coinbase Exchange. The adapter and its sell loop ask here
// for their clients and feed subscriptions, and never look at the generation themselves.
#pragma once

#include <memory>
#include <string>

#include "gdax/client.h"
#include "gdax/protocol.h"
#include "net/api_generation.h"
#include "net/clock.h"
#include "net/http.h"

namespace gdax {

// The protocol of `generation`.
Protocol ProtocolOf(net::ApiGeneration generation);

// A client of the generation's protocol for the API at `url` (no path); empty credentials make
// a client of the public market data. `clock` must outlive the client.
std::shared_ptr<GdaxClient> MakeClient(net::ApiGeneration generation, std::string url,
                                       std::string secret, std::string key,
                                       std::string passphrase, net::HttpOptions options,
                                       net::Clock& clock);

}  // namespace gdax
