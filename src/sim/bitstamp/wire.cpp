/*
 * Reads the parts of a request: form fields, signature, nonce, decimals and path.
 * CheckBitstampAuth ties the first three together, and the only state is the last accepted nonce
 * of each key, which the caller keeps in BitstampNonces.
 */
#include "sim/bitstamp/wire.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "net/hmac.h"

namespace sim {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal integers compared by value, whatever their length.
bool Above(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger, so "10" beats "9"; at equal length text
  // order is number order. CheckBitstampAuth refuses a leading zero for this reason, as "010"
  // would beat "99".
  if (a.size() != b.size()) return a.size() > b.size();
  return a > b;
}

}  // namespace

std::optional<std::string> FormField(const FormFields& form, std::string_view name) {
  // Tells a missing field from one that is present but empty.
  if (!HasField(form, name)) return std::nullopt;
  return FormValue(form, name);
}

std::string BitstampSignature(std::string_view nonce, const BitstampKeys& keys) {
  std::string message(nonce);
  message += keys.customerId;
  message += keys.key;
  return net::HmacSha256Hex(keys.secret, message, net::HexCase::upper);
}

bool BitstampNonces::Fresh(const std::string& key, std::string_view nonce) const {
  auto last = last_.find(key);
  return last == last_.end() || Above(nonce, last->second);
}

// Overwrites without comparing, so Fresh has to be asked first or the latest nonce could go
// backwards.
void BitstampNonces::Accept(const std::string& key, std::string_view nonce) {
  last_[key] = std::string(nonce);
}

std::optional<BitstampAuthError> CheckBitstampAuth(const FormFields& form, const BitstampKeys& keys,
                                                   BitstampNonces& nonces) {
  const auto key = FormField(form, "key");
  const auto signature = FormField(form, "signature");
  const auto nonce = FormField(form, "nonce");
  if (!key || !signature || !nonce) {
    return BitstampAuthError{"Missing key, signature and nonce parameters", "API0000"};
  }
  if (*key != keys.key) return BitstampAuthError{"API key not found", "API0001"};
  const std::string expected = BitstampSignature(*nonce, keys);
  // Compared in constant time, so that the answer's timing tells nothing about the signature.
  if (signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return BitstampAuthError{"Invalid signature", "API0005"};
  }
  // Checked after the signature, so a badly signed request gets the signature error and leaves the
  // record untouched.
  if (!AllDigits(*nonce) || (*nonce)[0] == '0' || !nonces.Fresh(*key, *nonce)) {
    return BitstampAuthError{"Invalid nonce", "API0004"};
  }
  nonces.Accept(*key, *nonce);
  return std::nullopt;
}

std::optional<FormDecimal> ReadFormDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Either side of the point may be empty, so "5." and ".5" pass this check. A second point falls
  // into the fraction and fails, as do signs and exponents.
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) {
    return std::nullopt;
  }
  FormDecimal decimal;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), decimal.value,
                                         std::chars_format::fixed);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // Trailing zeros carry no precision: "7000.50" has one decimal that counts.
  std::string_view significant = fraction;
  while (!significant.empty() && significant.back() == '0') significant.remove_suffix(1);
  decimal.decimals = static_cast<int>(significant.size());
  return decimal;
}

std::vector<std::string> PathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // Empty pieces are skipped, so leading, trailing and doubled slashes make no difference.
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

}  // namespace sim
