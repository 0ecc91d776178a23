#include "cexio/aggr_auth.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace cexio {

std::string AggrSignature(std::string_view action, std::string_view timestamp,
                          std::string_view body, std::string_view secret) {
  std::string message(action);
  message += timestamp;
  message += body;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // HMAC() wants a key pointer even for an empty key.
  static const unsigned char kNoKey = 0;
  HMAC(EVP_sha256(),
       secret.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(secret.data()),
       static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest.data(), &length);
  std::string text(4 * ((length + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest.data(),
                                      static_cast<int>(length));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::vector<net::HttpHeader> AggrHeaders(std::string_view key, std::string_view timestamp,
                                         std::string_view signature) {
  return {{"X-AGGR-KEY", std::string(key)},
          {"X-AGGR-TIMESTAMP", std::string(timestamp)},
          {"X-AGGR-SIGNATURE", std::string(signature)},
          {"Content-Type", "application/json"}};
}

}  // namespace cexio
