// HMAC signatures as hexadecimal text, the form every exchange's API signs its requests with.
#pragma once

#include <string>
#include <string_view>

namespace net {

enum class HexCase { lower, upper };

// The HMAC-SHA256 of `message` under `secret`, as 64 hex digits.
std::string HmacSha256Hex(std::string_view secret, std::string_view message, HexCase hexCase);
// The HMAC-SHA512 of `message` under `secret`, as 128 hex digits.
std::string HmacSha512Hex(std::string_view secret, std::string_view message, HexCase hexCase);

}  // namespace net
