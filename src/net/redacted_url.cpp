#include "net/redacted_url.h"

namespace net {

std::string RedactedUrl(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view::size_type authority = url.find("://");
  authority = authority == std::string_view::npos ? 0 : authority + 3;
  std::string_view::size_type pathStart = url.find('/', authority);
  std::string_view host = url.substr(authority, pathStart - authority);
  std::string_view::size_type at = host.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority));
  out += host.substr(at + 1);
  if (pathStart != std::string_view::npos) out += url.substr(pathStart);
  return out;
}

}  // namespace net
