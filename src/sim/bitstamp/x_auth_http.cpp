/*
 * Bridges HTTP messages and the signing rules: ReadXAuthRequest turns a received request into the
 * form CheckXAuth takes, and SignReply puts a signature on the answer. Both look headers up
 * through HeaderOf, which keeps an absent header apart from an empty one.
 */
#include "sim/bitstamp/x_auth_http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>

namespace sim {

namespace {

// The value of the first header called `name` (case-insensitive); nothing when there is none.
std::optional<std::string> HeaderOf(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because std::equal reads as many characters of `name` as the
    // key has.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          // std::tolower is undefined for negative values other than EOF, which a plain char above
          // 127 can be; hence the casts.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

XAuthRequest ReadXAuthRequest(const Request& request) {
  const Headers& h = request.headers;
  return {.method = request.method,
          .host = request.Header("Host"),
          .path = request.Path(),
          .query = request.Query(),
          .body = request.body,
          .auth = HeaderOf(h, "X-Auth"),
          .signature = HeaderOf(h, "X-Auth-Signature"),
          .nonce = HeaderOf(h, "X-Auth-Nonce"),
          .timestamp = HeaderOf(h, "X-Auth-Timestamp"),
          .version = HeaderOf(h, "X-Auth-Version"),
          .contentType = HeaderOf(h, "Content-Type")};
}

void SignReply(const Request& request, Response& response, std::string_view secret) {
  const auto nonce = HeaderOf(request.headers, "X-Auth-Nonce");
  const auto timestamp = HeaderOf(request.headers, "X-Auth-Timestamp");
  // Integer division makes this 200 to 299.
  if (!nonce || !timestamp || response.status / 100 != 2) return;
  const std::string type = HeaderOf(response.headers, "Content-Type").value_or("");
  // Content-Type and body go into the signature, so both must be final before this call.
  response.headers.emplace_back(
      "X-Server-Auth-Signature",
      XServerAuthSignature(*nonce, *timestamp, type, response.body, secret));
}

std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace sim
