// A copy of a URL that is safe for error texts and logs: the query string and the fragment (which
// may carry a key or a signature) and any user name or password are removed.
#pragma once

#include <string>
#include <string_view>

namespace net {

// "https://user:pw@host:8443/v1/x?apikey=k#f" -> "https://host:8443/v1/x".
std::string RedactedUrl(std::string_view url);

}  // namespace net
