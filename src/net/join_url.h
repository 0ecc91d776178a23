// Request URLs made of an endpoint's base URL and an operation's path.
#pragma once

#include <string>
#include <string_view>

namespace net {

enum class UrlJoin {
  Append,    // the path is added as it is given
  InFolder,  // a '/' goes between unless the base's path ends in one
};

// `base` with `path` added to the end of its path component, before any query or fragment.
std::string JoinUrl(std::string_view base, std::string_view path, UrlJoin join = UrlJoin::Append);

}  // namespace net
