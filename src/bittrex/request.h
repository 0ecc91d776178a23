// The pure parts of a Bittrex request: the query values, the URL of a public request, the signed
// URL and its signature. The client (client.h) puts them together and sends; keeping them apart
// lets each be checked against known values without a server or a clock.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bittrex {

// Query keys and values in the order a request builds them.
using Query = std::vector<std::pair<std::string, std::string>>;

// HMAC-SHA512 of `url` keyed with the bytes of `secret`, as 128 lower-case hex digits.
std::string Sign(std::string_view url, std::string_view secret);

// `number` in fixed-point notation with exactly 8 decimals: 0.5 is 0.50000000.
std::string Fixed8(double number);

// `market` in upper case, as the public requests send it.
std::string UpperMarket(std::string_view market);

// The order-book type sent: "buy" or "sell"; any other value is sent as "buy".
std::string_view BookType(std::string_view type);

// The order-book depth sent: `depth` brought into 1..100.
int BookDepth(int depth);

// The URL of a public request: `base`, "/", `path` and, unless `query` is empty, "?" and the query
// form-encoded in the order given (so a market name cannot add keys of its own).
std::string PublicUrl(std::string_view base, std::string_view path, const Query& query);

// The URL of a signed request: `base`, "/", `path`, "?" and the query with "apikey" and "nonce"
// set, every key in ascending byte order, form-encoded. It is also the text that is signed.
std::string SignedUrl(std::string_view base, std::string_view path, const Query& query,
                      std::string_view key, std::string_view nonce);

}  // namespace bittrex
