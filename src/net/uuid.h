// Random UUIDs (version 4), the one-time nonces that some exchanges ask for.
#pragma once

#include <array>
#include <string>

#include "net/result.h"

namespace net {

// A fresh random UUID of version 4 as 36 lower-case characters,
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", from OpenSSL's random generator. Fails only when that
// generator cannot give random bytes.
Result<std::string> NewUuid4();

// The UUID of version 4 made of `bytes`, their version and variant bits set, as NewUuid4 writes
// it.
std::string FormatUuid4(std::array<unsigned char, 16> bytes);

}  // namespace net
