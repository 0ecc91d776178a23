// Pushover's replies: a JSON object whose "status" is 1 when the request was accepted, and whose
// "errors" list says why when it was not. Read apart from sending, so that any reply body can be
// checked without a server.
#pragma once

#include "net/http.h"
#include "net/result.h"

namespace notify {

// The reply to a recipient check: "pushover: http error" for a status of 500 or more, the
// decoder's error for a body that is no JSON, "pushover: invalid recipient" unless its "status"
// is the integer 1.
net::Status PushoverValidateReply(const net::HttpResponse& reply);

// The reply to a sent message: as above, but a "status" other than 1 fails with "Errors:" and
// each text of the "errors" list on a line of its own; an accepted message also needs exactly one
// integer X-Limit-App-Limit, X-Limit-App-Remaining and X-Limit-App-Reset header, else it fails
// with "pushover: invalid headers in server response".
net::Status PushoverMessageReply(const net::HttpResponse& reply);

}  // namespace notify
