#include "sim/cexio/aggr_check.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <cstdlib>

namespace sim::cexio {

namespace {

// Exact equality (Base64 is case-sensitive), in a time that does not tell where two texts of one
// length differ.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

std::string AggrSignature(std::string_view action, std::string_view timestamp,
                          std::string_view body, std::string_view secret) {
  std::string message(action);
  message += timestamp;
  message += body;
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), mac.data(),
                                      static_cast<int>(length));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::optional<std::string> CheckAggr(const AggrHeaders& headers, std::string_view action,
                                     std::string_view body, std::string_view key,
                                     std::string_view secret, std::int64_t nowSeconds) {
  if (!headers.key || !headers.timestamp || !headers.signature) {
    return "Authorization Failed: X-AGGR headers missing";
  }
  if (*headers.key != key) return "Authorization Failed: unknown key";
  std::int64_t seconds = 0;
  const std::string& text = *headers.timestamp;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || seconds < 0) {
    return "Authorization Failed: timestamp";
  }
  if (std::llabs(seconds - nowSeconds) > kAggrWindowSeconds) {
    return "Authorization Failed: timestamp out of window";
  }
  if (!SameText(*headers.signature, AggrSignature(action, text, body, secret))) {
    return "Authorization Failed: signature";
  }
  return std::nullopt;
}

}  // namespace sim::cexio
