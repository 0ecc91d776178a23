#include "net/redact.h"

namespace net {

std::string Redact(std::string text, std::initializer_list<std::string_view> secrets) {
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

}  // namespace net
