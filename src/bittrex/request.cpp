#include "bittrex/request.h"


#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "net/hmac.h"
#include "net/http.h"

namespace bittrex {

std::string Sign(std::string_view url, std::string_view secret) {
  return net::HmacSha512Hex(secret, url, net::HexCase::lower);
}

std::string Fixed8(double number) {
  // Enough room for the largest double in fixed notation (some 310 digits) and 8 decimals.
  std::array<char, 400> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.8f", number);
  if (length < 0) return {};
  return std::string(text.data(), std::min(text.size() - 1, static_cast<std::size_t>(length)));
}

std::string UpperMarket(std::string_view market) {
  std::string upper(market);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string_view BookType(std::string_view type) {
  return type == "sell" ? "sell" : "buy";
}

int BookDepth(int depth) {
  return std::clamp(depth, 1, 100);
}

std::string PublicUrl(std::string_view base, std::string_view path, const Query& query) {
  std::string url(base);
  url += '/';
  url += path;
  if (!query.empty()) {
    url += '?';
    url += net::FormEncode(query);
  }
  return url;
}

std::string SignedUrl(std::string_view base, std::string_view path, const Query& query,
                      std::string_view key, std::string_view nonce) {
  // A map keeps the keys in ascending byte order; "apikey" and "nonce" replace any value the query
  // gave them.
  std::map<std::string, std::string> sorted(query.begin(), query.end());
  sorted["apikey"] = std::string(key);
  sorted["nonce"] = std::string(nonce);
  std::string url(base);
  url += '/';
  url += path;
  url += '?';
  url += net::FormEncode(Query(sorted.begin(), sorted.end()));
  return url;
}

}  // namespace bittrex
