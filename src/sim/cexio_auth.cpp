#include "sim/cexio_auth.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <cstddef>

namespace sim::cexio {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding of one name or value; a '%' without two hex digits stays as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

Form DecodeForm(std::string_view body) {
  Form form;
  std::size_t start = 0;
  while (start <= body.size()) {
    const std::size_t amp = body.find('&', start);
    const std::size_t end = amp == std::string_view::npos ? body.size() : amp;
    const std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) {
        form.emplace_back(Unescape(pair), std::string());
      } else {
        form.emplace_back(Unescape(pair.substr(0, eq)), Unescape(pair.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return form;
}

std::optional<std::string> FormValue(const Form& form, std::string_view name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string Signature(std::string_view nonce, std::string_view userName, std::string_view key,
                      std::string_view secret) {
  std::string message(nonce);
  message += userName;
  message += key;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &length);
  constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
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
