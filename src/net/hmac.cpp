#include "net/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace net {
namespace {

std::string HmacHex(const EVP_MD* digestKind, std::string_view secret, std::string_view message,
                    HexCase hexCase) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // HMAC() takes the key length as int; a secret beyond that is no API secret.
  HMAC(digestKind, secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &length);
  const char* hex = hexCase == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace

std::string HmacSha256Hex(std::string_view secret, std::string_view message, HexCase hexCase) {
  return HmacHex(EVP_sha256(), secret, message, hexCase);
}

std::string HmacSha512Hex(std::string_view secret, std::string_view message, HexCase hexCase) {
  return HmacHex(EVP_sha512(), secret, message, hexCase);
}

}  // namespace net
