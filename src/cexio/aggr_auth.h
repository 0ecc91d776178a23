// The pure parts of a signed request to CEX.IO Spot Trading: the signature and the headers. The
// client (current_client.h) puts them together and sends; the timestamp is passed in, so that the
// signature is checked against one worked out by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"

namespace cexio {

// HMAC-SHA256 of the action's name ("get_my_orders", no slash), the timestamp (whole seconds
// since 1970, in decimal digits) and the JSON body exactly as sent, keyed with the bytes of
// `secret`, as standard Base64 with padding (44 characters).
std::string AggrSignature(std::string_view action, std::string_view timestamp,
                          std::string_view body, std::string_view secret);

// X-AGGR-KEY, X-AGGR-TIMESTAMP, X-AGGR-SIGNATURE and Content-Type: application/json.
std::vector<net::HttpHeader> AggrHeaders(std::string_view key, std::string_view timestamp,
                                         std::string_view signature);

}  // namespace cexio
