// Error texts may quote what a server sent back, and a server may echo the request: before such a
// text leaves a client, every secret of the request is replaced.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace net {

// `text` with every occurrence of each non-empty secret replaced by "[redacted]".
std::string Redact(std::string text, std::initializer_list<std::string_view> secrets);
std::string Redact(std::string text, std::span<const std::string> secrets);

}  // namespace net
