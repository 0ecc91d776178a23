// CEX.IO's error replies. CEX.IO answers a refused request with a JSON object carrying a member
// "error", whatever the HTTP status; a text there is the reason.
#pragma once

#include <string_view>

#include "net/http.h"
#include "net/result.h"

namespace cexio {

// Fails, as a refusal, when `body` is a JSON object with a member "error": with its text when
// the value is a JSON string, with the empty text for any other value. Succeeds for every other
// body (lists, true, pages that are no JSON).
net::Status CheckReply(std::string_view body);

// Whether the reply is CEX.IO's error for too many requests: {"error": "Rate limit exceeded"}
// (the letters' case varies).
bool RateLimited(const net::HttpResponse& response);

}  // namespace cexio
