// Where the client finds Bittrex's REST API (version 1.1), and the variable that points it
// elsewhere.
#pragma once

#include "net/endpoints.h"

namespace bittrex {

inline constexpr net::Endpoint kRestEndpoint{"DIPHARVESTER_BITTREX_REST",
                                             "https://api.bittrex.com/api/v1.1"};

}  // namespace bittrex
