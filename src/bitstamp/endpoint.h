// Where the client finds Bitstamp's REST API (version 2), and the variable that points it
// elsewhere.
#pragma once

#include "net/endpoints.h"

namespace bitstamp {

inline constexpr net::Endpoint kRestEndpoint{"DIPHARVESTER_BITSTAMP_REST",
                                             "https://www.bitstamp.net/api/v2"};

}  // namespace bitstamp
