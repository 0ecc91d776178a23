// The one place that picks a CEX.IO wire client by the generation of the protocol: the 2018
// client (client.h: signed form fields, the user name) or today's (current_client.h: X-AGGR
// headers, key and secret, orders for a sub-account). The adapter asks here what to prompt for and
// for the client, and never looks at the generation itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cexio/api.h"
#include "net/api_generation.h"
#include "net/clock.h"
#include "net/http.h"

namespace cexio {

// The credentials the generation's client signs or orders with, as the prompt names them, in
// order.
std::vector<std::string> CredentialNames(net::ApiGeneration generation);

// A client of the generation's protocol for the API at `url`, with `credentials` in the order of
// CredentialNames (missing ones empty; none for a client of the public data alone). `clock` must
// outlive the client.
std::unique_ptr<Api> MakeApi(net::ApiGeneration generation, std::string url,
                             const std::vector<std::string>& credentials, net::HttpOptions options,
                             net::Clock& clock);

}  // namespace cexio
