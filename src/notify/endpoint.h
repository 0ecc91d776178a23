// Where Pushover's API is, and the variable that points the program elsewhere.
#pragma once

#include "net/endpoints.h"

namespace notify {

inline constexpr net::Endpoint kPushoverEndpoint{"DIPHARVESTER_PUSHOVER_API",
                                                 "https://api.pushover.net/1"};

}  // namespace notify
