#include "net/join_url.h"

#include <algorithm>

namespace net {

std::string JoinUrl(std::string_view base, std::string_view path, UrlJoin join) {
  // The query or fragment starts at the first '?' or '#' after the authority.
  const std::size_t scheme = base.find("://");
  const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t cut = std::min(base.size(), base.find_first_of("?#", from));
  std::string url(base.substr(0, cut));
  // An address given without the final slash ("http://127.0.0.1:8080") still names its folder.
  if (join == UrlJoin::InFolder && (url.empty() || url.back() != '/')) url += '/';
  url += path;
  url += base.substr(cut);
  return url;
}

}  // namespace net
