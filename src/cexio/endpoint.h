// Where the client finds CEX.IO's REST API, and the variable that points it elsewhere. CEX.IO's
// API of today (Spot Trading) lives at another address than the 2018 one; the one variable names
// the base of whichever generation the program speaks: today's client adds "rest-public/" or
// "rest/" and the action, the 2018 client its own paths.
#pragma once

#include "net/endpoints.h"

namespace cexio {

inline constexpr net::Endpoint kRestEndpoint{"DIPHARVESTER_CEXIO_REST",
                                             "https://trade.cex.io/api/spot/", false,
                                             "https://cex.io/api/"};

}  // namespace cexio
