// The pure parts of a Bitstamp request: the signature, the signed form body and the URL. The client
// (client.h) puts them together and sends; keeping them apart lets each be checked against known
// values without a server or a clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "net/path_segment.h"

namespace bitstamp {

// Form values of a request by name; a std::map keeps the names in ascending byte order, the
// order the body is written in.
using Form = std::map<std::string, std::string>;

// One page of the user's transaction history, newest first: `limit` transactions (at most 1000)
// after the newest `offset` ones.
struct HistoryPage {
  std::uint32_t offset = 0;
  std::uint32_t limit = 1000;
};

// The form that asks for `page`, newest first, in both generations of the API.
Form HistoryForm(const HistoryPage& page);

// HMAC-SHA256 of `message` keyed with the bytes of `secret`, as 64 upper-case hex digits.
std::string Sign(std::string_view message, std::string_view secret);

// The shortest plain decimal text (never an exponent) that reads back as `number`: 0.25, 7000.
std::string FormatDecimal(double number);

// The form body of a signed request: `form` with "key", "nonce" and "signature" set (the
// signature is of nonce, customer id and key, concatenated), URL-encoded in ascending name order.
std::string SignedBody(Form form, std::string_view key, std::string_view secret,
                       std::string_view customerId, std::string_view nonce);

// Outside text in a path segment, percent-encoded by the shared rule.
using net::PathSegment;

}  // namespace bitstamp
