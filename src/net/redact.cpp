#include "net/redact.h"

#include <utility>

namespace net {

namespace {

template <class Secrets>
std::string RedactAll(std::string text, const Secrets& secrets) {
  constexpr std::string_view kMark = "[redacted]";
  for (std::string_view secret : secrets) {
    if (secret.empty()) continue;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), kMark);
      at += kMark.size();
    }
  }
  return text;
}

}  // namespace

std::string Redact(std::string text, std::initializer_list<std::string_view> secrets) {
  return RedactAll(std::move(text), secrets);
}

std::string Redact(std::string text, std::span<const std::string> secrets) {
  return RedactAll(std::move(text), secrets);
}

}  // namespace net
