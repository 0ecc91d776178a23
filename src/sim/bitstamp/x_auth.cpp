/*
 * Checks a signed request against one set of keys and answers with the first failure found, or
 * nothing when it passes. CheckXAuth goes from the presence of the headers to their values, then
 * rebuilds the signed text with XAuthMessage, hashes it with XAuthHex and compares that with what
 * was sent. XAuthNonces is the state carried between requests: it is read before the signature is
 * computed and written only after the last check. Replies are signed through the same XAuthHex
 * over a shorter text.
 */
#include "sim/bitstamp/x_auth.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>

#include "net/hmac.h"

namespace sim {

namespace {

constexpr std::string_view kForm = "application/x-www-form-urlencoded";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return text;
}

std::optional<std::int64_t> Millis(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading minus, so "-5" is turned away by this test. all_of is true for
  // empty text, hence the separate check for it below, and a number too large for 64 bits shows in
  // `ec`.
  const bool digits =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (text.empty() || !digits || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

bool NonceForm(std::string_view nonce) {
  return nonce.size() == 36 && std::all_of(nonce.begin(), nonce.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
         });
}

}  // namespace

bool XAuthNonces::Seen(const std::string& nonce, std::int64_t nowMs) const {
  auto used = used_.find(nonce);
  // The edge counts as seen, in step with the strict > in Accept: a nonce accepted at 1,000 is
  // still seen at 151,000 and free again at 151,001.
  return used != used_.end() && nowMs - used->second <= kXAuthWindowMs;
}

void XAuthNonces::Accept(const std::string& nonce, std::int64_t nowMs) {
  // Expired entries are dropped only here, so the map can still hold some between calls; that is
  // why Seen tests the age itself.
  std::erase_if(used_,
                [nowMs](const auto& entry) { return nowMs - entry.second > kXAuthWindowMs; });
  used_[nonce] = nowMs;
}

std::string XAuthMessage(const XAuthRequest& request, std::string_view key) {
  const std::string contentType = request.body.empty() ? "" : std::string(kForm);
  return "BITSTAMP " + std::string(key) + request.method + request.host + request.path +
         request.query + contentType + request.nonce.value_or("") + request.timestamp.value_or("") +
         "v2" + request.body;
}

std::string XAuthHex(std::string_view message, std::string_view secret) {
  return net::HmacSha256Hex(secret, message, net::HexCase::lower);
}

std::optional<BitstampAuthError> CheckXAuth(const XAuthRequest& request, const BitstampKeys& keys,
                                            XAuthNonces& nonces, std::int64_t nowMs) {
  // The dereferences of these five fields further down rely on this test coming first.
  if (!request.auth || !request.signature || !request.nonce || !request.timestamp ||
      !request.version) {
    return BitstampAuthError{"Missing authentication headers", "API0000"};
  }
  if (*request.version != "v2") return BitstampAuthError{"Invalid version", "API0010"};
  if (*request.auth != "BITSTAMP " + keys.key) {
    return BitstampAuthError{"API key not found", "API0001"};
  }
  if (request.body.empty() && request.contentType) {
    return BitstampAuthError{"Content-Type header should not be present", "API0020"};
  }
  if (!request.body.empty() && request.contentType.value_or("") != kForm) {
    return BitstampAuthError{"Content-Type header is not accepted", "API0019"};
  }
  const auto timestamp = Millis(*request.timestamp);
  if (!timestamp) return BitstampAuthError{"Invalid timestamp", "API0018"};
  // Both ends are allowed: at nowMs 1,000,000 a timestamp from 850,000 to 1,150,000 passes.
  if (*timestamp < nowMs - kXAuthWindowMs || *timestamp > nowMs + kXAuthWindowMs) {
    return BitstampAuthError{
        "X-Auth-Timestamp header is out of boundaries, timestamp should be within 150 second "
        "timeframe",
        "API0017"};
  }
  if (!NonceForm(*request.nonce) || nonces.Seen(*request.nonce, nowMs)) {
    return BitstampAuthError{"Invalid nonce", "API0004"};
  }
  const std::string expected = XAuthHex(XAuthMessage(request, keys.key), keys.secret);
  // `expected` is lower-case hex, so the sent text is brought to that case. The sizes must be
  // compared before CRYPTO_memcmp, which reads expected.size() bytes from both buffers.
  const std::string sent = Lower(*request.signature);
  // Compared in constant time, so that the answer's timing tells nothing about the signature.
  if (sent.size() != expected.size() ||
      CRYPTO_memcmp(sent.data(), expected.data(), expected.size()) != 0) {
    return BitstampAuthError{"Invalid signature", "API0005"};
  }
  // Recording the nonce any earlier would make a corrected retry with the same nonce fail as
  // already used.
  nonces.Accept(*request.nonce, nowMs);
  return std::nullopt;
}

std::string XServerAuthSignature(std::string_view nonce, std::string_view timestamp,
                                 std::string_view contentType, std::string_view body,
                                 std::string_view secret) {
  std::string message(nonce);
  message += timestamp;
  message += contentType;
  message += body;
  return XAuthHex(message, secret);
}

}  // namespace sim
