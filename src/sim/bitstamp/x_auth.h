// How Bitstamp reads a request signed the way it documents today (API v2 with the X-Auth
// headers): the headers it requires, the string it signs (written here from its documentation,
// apart from the client's signing, so that a fault there cannot hide behind a shared helper), the
// timestamp window and the nonces it remembers. Pure functions and one small record of the nonces
// seen, so that the stand-in and the tests' fake check requests by one rule.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim/bitstamp/wire.h"

namespace sim {

// A request as Bitstamp sees it: each X-Auth header and Content-Type as received (nothing when
// absent), and the parts of the request that are signed.
struct XAuthRequest {
  std::string method;
  std::string host;  // the Host header: "www.bitstamp.net", "127.0.0.1:40123"
  std::string path;  // the whole path: "/api/v2/open_orders/all/"
  std::string query;
  std::string body;
  std::optional<std::string> auth;  // X-Auth
  std::optional<std::string> signature;
  std::optional<std::string> nonce;
  std::optional<std::string> timestamp;
  std::optional<std::string> version;
  std::optional<std::string> contentType;
};

// How far a request's timestamp may be from the server's time, and how long a nonce is kept.
inline constexpr std::int64_t kXAuthWindowMs = 150'000;

// The nonces accepted in the last kXAuthWindowMs: each may be used once within that time.
class XAuthNonces {
 public:
  // True when `nonce` was accepted within the window before `nowMs`.
  bool Seen(const std::string& nonce, std::int64_t nowMs) const;
  // Records `nonce` as used at `nowMs`, forgetting those that left the window.
  void Accept(const std::string& nonce, std::int64_t nowMs);

 private:
  std::map<std::string, std::int64_t> used_;
};

// The text Bitstamp signs: "BITSTAMP " + key, method, host, path, query, the content type when
// there is a body, nonce, timestamp, "v2" and body.
std::string XAuthMessage(const XAuthRequest& request, std::string_view key);

// HMAC-SHA256 of `message` with the bytes of the secret, as 64 lower-case hex digits.
std::string XAuthHex(std::string_view message, std::string_view secret);

// Checks `request` as Bitstamp does: the headers are present, the version is "v2", X-Auth names
// `keys.key`, Content-Type comes with a body and only then (and is the form type), the timestamp
// is milliseconds within the window of `nowMs`, the nonce is a lower-case 36-character text not
// used within the window, and the signature (hex of either case) is right. A request that passes
// has its nonce recorded; a refused one uses up none.
std::optional<BitstampAuthError> CheckXAuth(const XAuthRequest& request, const BitstampKeys& keys,
                                            XAuthNonces& nonces, std::int64_t nowMs);

// The X-Server-Auth-Signature of a reply to a request with `nonce` and `timestamp`: the hex of
// nonce + timestamp + the reply's Content-Type + its body.
std::string XServerAuthSignature(std::string_view nonce, std::string_view timestamp,
                                 std::string_view contentType, std::string_view body,
                                 std::string_view secret);

}  // namespace sim
