// How today's CEX.IO (Spot Trading) takes a private request: X-AGGR-KEY the key, X-AGGR-TIMESTAMP
// whole seconds since 1970 near the server's time, X-AGGR-SIGNATURE the standard Base64 of the
// HMAC-SHA256, keyed with the secret, of the action, the timestamp and the body's exact bytes.
// Written here from CEX.IO's documentation, apart from the client's signing, so that a fault
// there cannot hide behind a shared helper. Pure, so the stand-in and the tests check one rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim::cexio {

// How far a request's timestamp may be from the server's time, in seconds (CEX.IO asks an order's
// own timestamp to be within 30 s).
inline constexpr std::int64_t kAggrWindowSeconds = 30;

// The signature CEX.IO expects of `action` ("get_my_orders"), `timestamp` and `body`.
std::string AggrSignature(std::string_view action, std::string_view timestamp,
                          std::string_view body, std::string_view secret);

// The three headers of a request as received; nothing where one is absent.
struct AggrHeaders {
  std::optional<std::string> key;
  std::optional<std::string> timestamp;
  std::optional<std::string> signature;
};

// Why CEX.IO refuses the signed request ("Authorization Failed", with what failed), checked
// against `key` and `secret` at `nowSeconds`; nothing when it passes.
std::optional<std::string> CheckAggr(const AggrHeaders& headers, std::string_view action,
                                     std::string_view body, std::string_view key,
                                     std::string_view secret, std::int64_t nowSeconds);

}  // namespace sim::cexio
