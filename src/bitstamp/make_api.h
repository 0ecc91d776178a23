// The one place that picks a Bitstamp wire client by the generation of the protocol: the 2018
// client (client.h: signed form fields, a customer ID) or today's (current_client.h: X-Auth
// headers, key and secret only). The adapter and its sell part ask here what to prompt for and
// for the client, and never look at the generation themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitstamp/api.h"
#include "net/api_generation.h"
#include "net/clock.h"
#include "net/http.h"

namespace bitstamp {

// The credentials the generation's client signs with, as the prompt names them, in order.
std::vector<std::string> CredentialNames(net::ApiGeneration generation);

// A client of the generation's protocol for the API at `url` (whose path is /api/v2), signing
// with `credentials` in the order of CredentialNames (missing ones empty; none for a client of
// the public data alone). `clock` must outlive the client.
std::unique_ptr<Api> MakeApi(net::ApiGeneration generation, std::string url,
                             const std::vector<std::string>& credentials, net::HttpOptions options,
                             net::Clock& clock);

}  // namespace bitstamp
