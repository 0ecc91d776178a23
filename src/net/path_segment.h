// One segment of a URL path built from outside text (a market, a currency, an order id): every
// byte but ASCII letters, digits, '-' and '_' is percent-encoded, so the text can never leave
// its segment ("../", "?", "#" and "/" included).
#pragma once

#include <string>
#include <string_view>

namespace net {

std::string PathSegment(std::string_view text);

}  // namespace net
