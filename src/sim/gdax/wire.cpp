#include "sim/gdax/wire.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "net/json_writer.h"

namespace sim {
namespace {

bool IsBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The bytes of a standard Base64 text with padding; nothing for any other text.
std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      // Padding stands only in the last two places.
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
    } else if (padding > 0 || !IsBase64Digit(text[i])) {
      return std::nullopt;
    }
  }
  if (text.empty()) return std::string();
  std::string bytes(text.size() / 4 * 3, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  bytes.resize(static_cast<std::size_t>(written) - padding);
  return bytes;
}

std::string EncodeBase64(const unsigned char* bytes, std::size_t size) {
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Seconds since 1970 of a timestamp ("1512140400" or "1512140400.123"); nothing for other text.
std::optional<double> TimestampSeconds(std::string_view text) {
  int decimals = 0;
  return GdaxReadDecimal(text, &decimals);
}

// A 64-bit mix of `x` (splitmix64's finaliser), for ids that look random but are fixed.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::string UuidOf(std::uint64_t high, std::uint64_t low) {
  char text[40];
  std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFF),
                static_cast<unsigned long long>(0x8000 | ((low >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> GdaxSign(std::string_view message, std::string_view secret) {
  auto key = DecodeBase64(secret);
  if (!key) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  static constexpr unsigned char kNoKey = 0;
  HMAC(EVP_sha256(), key->empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key->data()),
       static_cast<int>(key->size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest.data(), &length);
  return EncodeBase64(digest.data(), length);
}

std::string GdaxCheckSigned(const GdaxSigned& sent, const GdaxCredentials& expected,
                            std::string_view method, std::string_view target, std::string_view body,
                            Time now) {
  if (sent.key.empty()) return "CB-ACCESS-KEY header is required";
  if (sent.signature.empty()) return "CB-ACCESS-SIGN header is required";
  if (sent.timestamp.empty()) return "CB-ACCESS-TIMESTAMP header is required";
  if (sent.passphrase.empty()) return "CB-ACCESS-PASSPHRASE header is required";
  const auto seconds = TimestampSeconds(sent.timestamp);
  if (!seconds) return "invalid timestamp";
  const double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  if (std::fabs(nowSeconds - *seconds) > static_cast<double>(kGdaxTimestampWindow.count())) {
    return "request timestamp expired";
  }
  if (sent.key != expected.key) return "Invalid API Key";
  if (sent.passphrase != expected.passphrase) return "Invalid Passphrase";
  std::string message = sent.timestamp;
  message += method;
  message += target;
  message += body;
  const auto signature = GdaxSign(message, expected.secret);
  if (!signature || *signature != sent.signature) return "invalid signature";
  return "";
}

std::string GdaxOrderId(std::uint64_t number) {
  const std::uint64_t high = Mix(number);
  const std::uint64_t low = (Mix(high) & 0xFFFF000000000000ULL) | (number & 0xFFFFFFFFFFFFULL);
  return UuidOf(high, low);
}

std::optional<std::uint64_t> GdaxOrderNumber(std::string_view id) {
  if (id.size() != 36) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : id.substr(24)) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    number = number * 16 + static_cast<std::uint64_t>(digit);
  }
  // Only the ids this exchange handed out: the rest of the text must be the number's own.
  if (GdaxOrderId(number) != id) return std::nullopt;
  return number;
}

std::string GdaxUuid(std::uint64_t seed) {
  return UuidOf(Mix(seed ^ 0x5A5A5A5A5A5A5A5AULL), Mix(seed + 7));
}

std::string GdaxTimeText(Time time) {
  const auto micros = std::chrono::floor<std::chrono::microseconds>(time.time_since_epoch());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(micros);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[128];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>((micros - seconds).count()));
  return text;
}

std::string GdaxFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // -0.00 would look like a debt.
  if (text[0] == '-' && std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) return text + 1;
  return text;
}

std::string GdaxIncrement(int decimals) {
  if (decimals <= 0) return "1";
  std::string text = "0.";
  text.append(static_cast<std::size_t>(decimals - 1), '0');
  return text + "1";
}

std::optional<double> GdaxReadDecimal(std::string_view text, int* decimals) {
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == 0) return std::nullopt;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = i++;
    std::size_t lastNonZero = point;
    while (i < text.size() && IsDigit(text[i])) {
      if (text[i] != '0') lastNonZero = i;
      ++i;
    }
    if (i == point + 1) return std::nullopt;
    places = static_cast<int>(lastNonZero - point);
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (decimals != nullptr) *decimals = places;
  return value;
}

std::string GdaxErrorBody(std::string_view message) {
  net::json::Writer writer;
  writer.BeginObject().Key("message").String(message).EndObject();
  return writer.Take().value_or("{}");
}

std::vector<std::pair<std::string, std::string>> GdaxQueryValues(std::string_view query) {
  const auto decode = [](std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '+') {
        out += ' ';
      } else if (part[i] == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 &&
                 HexDigit(part[i + 2]) >= 0) {
        out += static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
        i += 2;
      } else {
        out += part[i];
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> values;
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        values.emplace_back(decode(pair), "");
      } else {
        values.emplace_back(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
  return values;
}

}  // namespace sim
