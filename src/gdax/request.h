// The pure parts of a GDAX request: the signature, the text it signs, the timestamp and the
// paths. The client (client.h) puts them together and sends; keeping them apart lets each be
// checked against known values without a server or a clock.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "net/path_segment.h"
#include "net/result.h"

namespace gdax {

// The error of an API secret that is not standard Base64. It never shows the secret.
inline constexpr std::string_view kBadSecret = "gdax: the API secret is not valid Base64";

// HMAC-SHA256 of `message` keyed with the bytes that the standard Base64 text `secret` (with
// padding) stands for, as standard Base64 (44 characters). Fails with kBadSecret when `secret`
// is not such a text; the empty secret is the empty key.
net::Result<std::string> gdaxGenerateSignature(std::string_view message, std::string_view secret);

// The bytes of the standard Base64 text `text` (padding required, no other characters); nothing
// when it is not such a text.
net::Result<std::string> DecodeBase64(std::string_view text);

// Standard Base64 with padding.
std::string EncodeBase64(std::string_view bytes);

// The text a request signs: timestamp, upper-case method, path with its query string exactly as
// sent, and body, joined without separators ("1512140400GET/orders?status=open").
std::string SignedText(std::string_view timestamp, std::string_view method, std::string_view path,
                       std::string_view body);

// Whole seconds since 1970-01-01 00:00:00 UTC as decimal digits, rounded down.
std::string Timestamp(std::chrono::system_clock::time_point now);

// Query values by name; a std::map keeps the names sorted, the order the query is written in.
using Query = std::map<std::string, std::string>;

// `path`, and when `query` is not empty "?" and the query form-encoded in name order:
// "/orders?after=12&status=open".
std::string PathWithQuery(std::string_view path, const Query& query);

// Outside text in a path segment, percent-encoded by the shared rule.
using net::PathSegment;

}  // namespace gdax
