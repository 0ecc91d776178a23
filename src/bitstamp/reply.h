// Bitstamp's error replies. Bitstamp answers a refused request with a JSON object carrying a
// member "reason", whatever the HTTP status; its value, a text or a structure such as
// {"__all__": ["Minimum order size is 5.0 EUR."]}, becomes the error text.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>

#include "net/http.h"
#include "net/result.h"

namespace bitstamp {

// Fails, as a refusal, with the reason's default text form when `body` is a JSON object with a
// member "reason" (null included); succeeds for every other body, lists and non-JSON pages among
// them.
net::Status CheckReply(std::string_view body);

// Whether the reply is Bitstamp's error for too many requests: an object whose "response_code"
// (or "code") is "400.002", "Request rejected due to exceeded rate limit".
bool RateLimited(const net::HttpResponse& response);

// A JSON value as plain text: a string as is; a number in its shortest form, with an exponent
// (1e-05, 1e+21) only below 1e-4 or from 1e21 up; true or false; null as <nil>; a list as
// [a b]; an object as map[k:v ...] with its members sorted by name (so that the text is the same
// every time) and, of members sharing a name, only the last.
std::string DefaultText(simdjson::dom::element value);

// A double in the form DefaultText gives numbers.
std::string DefaultNumber(double number);

}  // namespace bitstamp
