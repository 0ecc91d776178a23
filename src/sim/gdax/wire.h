// The pure pieces of GDAX's REST protocol as the exchange sees it: the check of a signed request
// (CB-ACCESS headers, timestamp window, HMAC-SHA256 signature), the order ids (UUIDs), the times
// and numbers as GDAX writes them, the error body and the query string. The stand-in
// (gdax/api.h) and its feed (gdax/feed.h) are built on them; none of them sends or keeps anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/venue.h"

namespace sim {

// What GDAX knows of an API key.
struct GdaxCredentials {
  std::string secret;  // standard Base64; its bytes are the HMAC key
  std::string key;
  std::string passphrase;
  std::string userId;     // "5844eceecf7e803e259d0365": named in the feed's user messages
  std::string profileId;  // a UUID, beside the user in the feed's user messages
};

// The authentication a request or a feed subscription carries.
struct GdaxSigned {
  std::string key;         // CB-ACCESS-KEY, "key"
  std::string signature;   // CB-ACCESS-SIGN, "signature"
  std::string timestamp;   // CB-ACCESS-TIMESTAMP, "timestamp": seconds since 1970
  std::string passphrase;  // CB-ACCESS-PASSPHRASE, "passphrase"
};

// How far a request's timestamp may lie from GDAX's clock.
inline constexpr std::chrono::seconds kGdaxTimestampWindow{30};

// The Base64 HMAC-SHA256 of `message` keyed with the bytes of the Base64 text `secret`; nothing
// when `secret` is not standard Base64 with padding.
std::optional<std::string> GdaxSign(std::string_view message, std::string_view secret);

// Checks `sent` against `expected` for a request of `method`, `target` (the path with its query
// exactly as received) and `body` at time `now`, in the order GDAX checks them. Empty when it
// passes; otherwise the "message" GDAX answers with ("invalid signature", "request timestamp
// expired", ...). A timestamp may carry a fraction; it must lie within kGdaxTimestampWindow of
// `now`. The same timestamp may sign any number of requests.
std::string GdaxCheckSigned(const GdaxSigned& sent, const GdaxCredentials& expected,
                            std::string_view method, std::string_view target, std::string_view body,
                            Time now);

// The order id GDAX shows for the venue's order `number`: a UUID whose last group is the number.
std::string GdaxOrderId(std::uint64_t number);
// The venue's order number of a GdaxOrderId text; nothing for any other text.
std::optional<std::uint64_t> GdaxOrderNumber(std::string_view id);
// A UUID made from `seed`, for ids GDAX shows that the venue does not keep (profiles, accounts,
// other traders' orders).
std::string GdaxUuid(std::uint64_t seed);

// "2014-11-07T22:19:28.578544Z": UTC with microseconds, as GDAX writes its times.
std::string GdaxTimeText(Time time);
// `value` with exactly `decimals` places ("0.01000000"), as GDAX writes prices and sizes.
std::string GdaxFixed(double value, int decimals);
// The price step or size unit of `decimals` places: "0.01" for 2, "1" for 0.
std::string GdaxIncrement(int decimals);

// A decimal number as GDAX takes it in an order: digits with an optional fraction (no sign, no
// exponent); nothing for any other text. `decimals` gets the count of significant places after
// the point (trailing zeros do not count).
std::optional<double> GdaxReadDecimal(std::string_view text, int* decimals = nullptr);

// {"message":"<message>"}, the body of every refused request.
std::string GdaxErrorBody(std::string_view message);

// The query string's values, decoded, in order ("status=open&status=done" gives two).
std::vector<std::pair<std::string, std::string>> GdaxQueryValues(std::string_view query);

}  // namespace sim
