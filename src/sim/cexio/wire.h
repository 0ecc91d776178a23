// How CEX.IO takes a private request: a form POST (application/x-www-form-urlencoded) carrying
// "key", "nonce" and "signature" beside the operation's own values. The signature is the
// HMAC-SHA256, keyed with the API secret, of the nonce, the user name and the key written one
// after the other, as 64 hex digits; the nonce is a decimal integer that must grow from one
// request of a key to the next. These pieces are pure, so the stand-in and the tests check one
// description of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim::cexio {

// The signature CEX.IO expects: HMAC-SHA256 of nonce + userName + key with `secret`, as 64
// upper-case hex digits.
std::string Signature(std::string_view nonce, std::string_view userName, std::string_view key,
                      std::string_view secret);

// Whether `signature` is the expected one. Hex digits are compared without regard to case, and
// the comparison takes the same time wherever the first difference is.
bool SignatureMatches(std::string_view signature, std::string_view expected);

// The nonces one key has used. CEX.IO refuses a nonce that is not larger than the last one it
// took from the key ("Nonce must be incremented").
class NonceGuard {
 public:
  // Takes `nonce` when it is a decimal integer (digits only, no leading zero, below 2^64) larger
  // than every nonce taken before; false, and nothing changes, otherwise.
  bool Take(std::string_view nonce);

 private:
  std::uint64_t last_ = 0;
};

}  // namespace sim::cexio
