// Where GDAX's REST API and WebSocket feed are, in production and in the sandbox, and the
// variables that point the program elsewhere.
#pragma once

#include "net/endpoints.h"

namespace gdax {

inline constexpr net::Endpoint kRestEndpoint{"DIPHARVESTER_GDAX_REST",
                                             "https://api.exchange.coinbase.com"};
inline constexpr net::Endpoint kRestSandboxEndpoint{
    "DIPHARVESTER_GDAX_REST_SANDBOX", "https://api-public.sandbox.exchange.coinbase.com"};
inline constexpr net::Endpoint kFeedEndpoint{"DIPHARVESTER_GDAX_WEBSOCKET",
                                             "wss://ws-feed.exchange.coinbase.com", true};
inline constexpr net::Endpoint kFeedSandboxEndpoint{
    "DIPHARVESTER_GDAX_WEBSOCKET_SANDBOX", "wss://ws-feed-public.sandbox.exchange.coinbase.com",
    true};

}  // namespace gdax
