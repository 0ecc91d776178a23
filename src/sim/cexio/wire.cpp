#include "sim/cexio/wire.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "net/hmac.h"

namespace sim::cexio {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string Signature(std::string_view nonce, std::string_view userName, std::string_view key,
                      std::string_view secret) {
  std::string message(nonce);
  message += userName;
  message += key;
  return net::HmacSha256Hex(secret, message, net::HexCase::upper);
}

bool SignatureMatches(std::string_view signature, std::string_view expected) {
  if (signature.size() != expected.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    difference |= static_cast<unsigned char>(Upper(signature[i]) ^ Upper(expected[i]));
  }
  return difference == 0;
}

bool NonceGuard::Take(std::string_view nonce) {
  if (nonce.empty() || nonce.front() == '0') return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(nonce.data(), nonce.data() + nonce.size(), value);
  if (ec != std::errc{} || end != nonce.data() + nonce.size() || value <= last_) return false;
  last_ = value;
  return true;
}

}  // namespace sim::cexio
