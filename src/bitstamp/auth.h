// The pure parts of a signed request in today's Bitstamp protocol (API v2 with the X-Auth
// headers): the string to sign, its signature, the headers, and the signature Bitstamp puts on
// its reply. The client (current_client.h) puts them together and sends; the nonce and timestamp
// are passed in, so that each piece is checked against values worked out by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"

namespace bitstamp {

// The content type of a request body; a request without a body carries none, and signs none.
inline constexpr char kFormContentType[] = "application/x-www-form-urlencoded";

// What one request signs besides the key.
struct AuthRequest {
  std::string method;  // "POST"
  // The host of the address in use, with the port when the address names one, as the Host
  // header carries it: "www.bitstamp.net", "127.0.0.1:40123".
  std::string host;
  std::string path;       // the whole path: "/api/v2/user_transactions/"
  std::string query;      // "" when there is none (no request of ours has one)
  std::string body;       // the URL-encoded form; "" when empty
  std::string nonce;      // a lower-case UUID of version 4, used once
  std::string timestamp;  // milliseconds since 1970-01-01 UTC, in decimal digits
};

// "BITSTAMP " + key, method, host, path, query, the content type (only when there is a body),
// nonce, timestamp, "v2" and the body, joined without separators.
std::string StringToSign(const AuthRequest& request, std::string_view key);

// HMAC-SHA256 of StringToSign keyed with the bytes of `secret`, as 64 lower-case hex digits.
std::string AuthSignature(const AuthRequest& request, std::string_view key,
                          std::string_view secret);

// The request's headers: X-Auth ("BITSTAMP " + key), X-Auth-Signature, X-Auth-Nonce,
// X-Auth-Timestamp, X-Auth-Version ("v2"), and Content-Type only when there is a body.
std::vector<net::HttpHeader> AuthHeaders(const AuthRequest& request, std::string_view key,
                                         std::string_view signature);

// The signature Bitstamp sends in X-Server-Auth-Signature: HMAC-SHA256 of the request's nonce and
// timestamp, the reply's Content-Type and its body, keyed with `secret`, as 64 lower-case hex
// digits.
std::string ReplySignature(std::string_view nonce, std::string_view timestamp,
                           std::string_view contentType, std::string_view body,
                           std::string_view secret);

// The host (with its port, when named) and the path of an absolute address:
// "https://www.bitstamp.net/api/v2" -> {"www.bitstamp.net", "/api/v2"}.
struct AddressParts {
  std::string host;
  std::string path;
};
AddressParts SplitAddress(std::string_view address);

}  // namespace bitstamp
