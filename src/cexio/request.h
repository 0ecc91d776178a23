// The pure parts of a CEX.IO request: the signature, the signed form body, the URL of an API path
// and the date window of the archive. The client (client.h) puts them together and sends; keeping
// them apart lets each be checked against known values without a server or a clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "net/path_segment.h"

namespace cexio {

// Form values of a request by name; a std::map keeps the names in ascending byte order, the
// order the body is written in.
using Form = std::map<std::string, std::string>;

// HMAC-SHA256 of `message` keyed with the bytes of `secret`, as 64 upper-case hex digits.
std::string Sign(std::string_view message, std::string_view secret);

// The signature of one private request: of the nonce, the user name and the key, concatenated.
std::string RequestSignature(std::string_view nonce, std::string_view userName,
                             std::string_view key, std::string_view secret);

// The shortest plain decimal text (never an exponent) that reads back as `number`: 0.01, 7000.
std::string FormatDecimal(double number);

// The form body of a private request: `form` with "key", "nonce" and "signature" set, URL-encoded
// in ascending name order.
std::string SignedBody(Form form, std::string_view key, std::string_view secret,
                       std::string_view userName, std::string_view nonce);

// Outside text in a path segment, percent-encoded by the shared rule.
using net::PathSegment;

// "<operation>/<symbol1>/<symbol2>", each symbol one path segment.
std::string PairPath(std::string_view operation, std::string_view symbol1,
                     std::string_view symbol2);

// The archive's window ending at `now`: "dateFrom" twelve calendar months earlier (a day that
// month lacks runs on into the next month, so 29 February goes back to 1 March), "dateTo" `now`,
// both in whole seconds since 1970.
struct DateWindow {
  std::int64_t from = 0;
  std::int64_t to = 0;
};
DateWindow LastTwelveMonths(std::chrono::system_clock::time_point now);

}  // namespace cexio
