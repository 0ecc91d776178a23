// GDAX's replies as a whole: only status 200 is success. Any other status carries an error
// body, {"message": "Insufficient funds"}, whose message becomes the error text.
#pragma once

#include <string>
#include <string_view>

#include "net/http.h"
#include "net/result.h"

namespace gdax {

// The body of a failed request.
struct GdaxError {
  std::string Message;  // "message"
};

// The error body from a reply body, or the decoder's message, ": " and the body.
net::Result<GdaxError> DecodeError(std::string_view body);

// Succeeds for status 200. Otherwise fails with GDAX's message: as a refusal when the status is
// 4xx (GDAX turned the request down), as an unknown outcome for any other status. A body that
// is no JSON fails with the decoder's error; one without a message with "gdax: HTTP status <n>",
// ": " and the body; one whose body was cut (net::HttpResponse::cut) with "gdax: HTTP status
// <n>", ": " and the body's start on one line.
net::Status CheckReply(const net::HttpResponse& response);

}  // namespace gdax
