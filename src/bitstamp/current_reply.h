// Bitstamp's error replies as it sends them today. Besides the 2018 form (an object with a
// "reason", now beside "status": "error" and a "code" such as "API0004"), an error may carry only
// a "response_code" ("400.009") with a "response_explanation", and a maintenance page answers
// {"error": "..."}. Each is the exchange's refusal, in its own words.
#pragma once

#include <string_view>

#include "net/result.h"

namespace bitstamp {

// Fails, as a refusal, for an error reply: with the reason's text (as CheckReply gives it) when
// there is a "reason"; else, for "status": "error", with the "response_explanation", or failing
// that the "response_code" or "code"; else with the text of an "error" member. Succeeds for every
// other body.
net::Status CheckCurrentReply(std::string_view body);

}  // namespace bitstamp
