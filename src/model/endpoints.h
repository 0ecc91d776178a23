// Every outside address the program talks to, as the exchanges' clients and the notifier declare
// them; the settings read their variables from this list.
#pragma once

#include <span>

#include "net/endpoints.h"

namespace model {

std::span<const net::Endpoint> AllEndpoints();

}  // namespace model
