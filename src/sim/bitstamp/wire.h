// How Bitstamp reads a request of its REST API (version 2): the form body, the key, the signature
// (HMAC-SHA256 of nonce, customer id and key, keyed with the secret, as upper-case hex), the nonce
// that has to grow with every request of a key, and the decimals of amounts and prices. Pure
// functions and one small record of the nonces seen, so that the stand-in and the tests' fake
// check requests by one rule.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/form.h"

namespace sim {

// The value of the first field called `name`; nothing when there is none.
std::optional<std::string> FormField(const FormFields& form, std::string_view name);

// What a signed request is checked against.
struct BitstampKeys {
  std::string key;
  std::string secret;
  std::string customerId;
};

// HMAC-SHA256 of nonce + customer id + key with the bytes of the secret, as 64 upper-case hex
// digits.
std::string BitstampSignature(std::string_view nonce, const BitstampKeys& keys);

// Why Bitstamp turned a signed request away: its reason text and code.
struct BitstampAuthError {
  std::string reason;  // "Invalid nonce"
  std::string code;    // "API0004"
};

// The nonces each key has used: a nonce has to be above every earlier one of its key.
class BitstampNonces {
 public:
  // True when `nonce` (decimal digits) is above every nonce accepted for `key` so far.
  bool Fresh(const std::string& key, std::string_view nonce) const;
  // Records `nonce` as the latest of `key`.
  void Accept(const std::string& key, std::string_view nonce);

 private:
  std::map<std::string, std::string> last_;
};

// Checks the key, signature and nonce of `form` as Bitstamp does, in that order, against `keys`;
// a request that passes has its nonce recorded in `nonces`. A refused request uses up no nonce.
std::optional<BitstampAuthError> CheckBitstampAuth(const FormFields& form, const BitstampKeys& keys,
                                                   BitstampNonces& nonces);

// A decimal as a form value: digits with at most one point, no sign, no exponent.
struct FormDecimal {
  double value = 0;
  int decimals = 0;  // digits after the point, trailing zeros left out
};
// The decimal `text` spells; nothing when it is not of that form.
std::optional<FormDecimal> ReadFormDecimal(std::string_view text);

// The segments of a path: "/buy/btceur/" gives {"buy", "btceur"}.
std::vector<std::string> PathSegments(std::string_view path);

}  // namespace sim
