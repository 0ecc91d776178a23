// Where the client finds CEX.IO's REST API, and the variable that points it elsewhere.
#pragma once

#include "net/endpoints.h"

namespace cexio {

inline constexpr net::Endpoint kRestEndpoint{"DIPHARVESTER_CEXIO_REST", "https://cex.io/api/"};

}  // namespace cexio
