// Today's Bitstamp signing as the stand-in meets it over HTTP: the signed parts and X-Auth headers
// of a request, and the signature put on a reply.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/bitstamp/x_auth.h"
#include "sim/http_types.h"

namespace sim {

// The request's method, Host, path, query and body, and each X-Auth header and Content-Type as
// received.
XAuthRequest ReadXAuthRequest(const Request& request);

// Adds X-Server-Auth-Signature, made with `secret`, to a 2xx `response` to a request that carried
// a nonce and a timestamp; leaves every other response as it is.
void SignReply(const Request& request, Response& response, std::string_view secret);

// The machine's time in milliseconds since 1970, which timestamps are checked against.
std::int64_t NowMillis();

}  // namespace sim
