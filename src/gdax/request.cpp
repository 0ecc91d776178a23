#include "gdax/request.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <utility>
#include <vector>

#include "net/http.h"
#include "net/secret.h"

namespace gdax {

namespace {

// The value of a standard Base64 digit; -1 for any other character.
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

net::Result<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return net::Fail(std::string(kBadSecret));
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding may stand only at the end of the last group: "xx==" or "xxx=".
    const std::size_t padding = !last ? 0 : text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const bool pad = j >= 4 - padding;
      const int digit = pad ? 0 : Base64Digit(text[i + j]);
      if (digit < 0) {
        net::Wipe(bytes);  // what was decoded so far is part of a secret
        return net::Fail(std::string(kBadSecret));
      }
      group = (group << 6) | static_cast<std::uint32_t>(digit);
    }
    bytes += static_cast<char>((group >> 16) & 0xFF);
    if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  // EVP_EncodeBlock takes the length as int; the program only encodes MACs.
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

net::Result<std::string> gdaxGenerateSignature(std::string_view message, std::string_view secret) {
  auto key = DecodeBase64(secret);
  if (!key) return net::Fail(std::move(key.error()));
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // HMAC() takes the key length as int; a secret beyond that is no API secret. It wants a
  // non-null key pointer even for the empty key.
  static constexpr char kNoKey = 0;
  HMAC(EVP_sha256(), key->empty() ? &kNoKey : key->data(), static_cast<int>(key->size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &length);
  net::Wipe(*key);  // the decoded secret is the HMAC key itself
  const std::string mac(reinterpret_cast<const char*>(digest.data()), length);
  return EncodeBase64(mac);
}

std::string SignedText(std::string_view timestamp, std::string_view method, std::string_view path,
                       std::string_view body) {
  std::string text;
  text.reserve(timestamp.size() + method.size() + path.size() + body.size());
  text += timestamp;
  text += method;
  text += path;
  text += body;
  return text;
}

std::string Timestamp(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch());
  return std::to_string(seconds.count());
}

std::string PathWithQuery(std::string_view path, const Query& query) {
  std::string full(path);
  if (query.empty()) return full;
  const std::vector<std::pair<std::string, std::string>> pairs(query.begin(), query.end());
  full += '?';
  full += net::FormEncode(pairs);
  return full;
}

}  // namespace gdax
