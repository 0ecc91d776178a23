#include "sim/bittrex/wire.h"


#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "net/hmac.h"

namespace sim::bittrex_wire {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string DecodePart(std::string_view part) {
  std::string text;
  text.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      text += ' ';
    } else if (c == '%' && i + 2 < part.size() && HexValue(part[i + 1]) >= 0 &&
               HexValue(part[i + 2]) >= 0) {
      text += static_cast<char>(HexValue(part[i + 1]) * 16 + HexValue(part[i + 2]));
      i += 2;
    } else {
      text += c;
    }
  }
  return text;
}

// A well-mixed 64-bit value of `x` (splitmix64's finaliser): uuids that look random.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

QueryFields DecodeQuery(std::string_view query) {
  QueryFields fields;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      fields.emplace_back(DecodePart(pair), "");
    } else {
      fields.emplace_back(DecodePart(pair.substr(0, equals)), DecodePart(pair.substr(equals + 1)));
    }
  }
  return fields;
}

std::optional<std::string> Field(const QueryFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string SignedText(std::string_view host, std::string_view target) {
  std::string text = "http://";
  text += host;
  text += target;
  return text;
}

std::string Signature(std::string_view text, std::string_view secret) {
  return net::HmacSha512Hex(secret, text, net::HexCase::lower);
}

bool SignatureMatches(std::string_view apisign, std::string_view text, std::string_view secret) {
  const std::string expected = Signature(text, secret);
  if (apisign.size() != expected.size()) return false;
  // Every digit is compared, whatever the first difference, so the time taken tells nothing.
  unsigned difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned>(Lower(apisign[i]) ^ expected[i]);
  }
  return difference == 0;
}

bool NonceGrows(std::string_view nonce, std::string_view last) {
  if (!AllDigits(nonce)) return false;
  while (nonce.size() > 1 && nonce.front() == '0') nonce.remove_prefix(1);
  while (last.size() > 1 && last.front() == '0') last.remove_prefix(1);
  if (last.empty()) return true;
  if (nonce.size() != last.size()) return nonce.size() > last.size();
  return nonce > last;
}

// The last group of a uuid holds the order id in decimal digits, which are hex digits too.
constexpr std::uint64_t kIdLimit = 1'000'000'000'000ULL;

std::string UuidOf(std::uint64_t id) {
  const std::uint64_t a = Mix(id);
  const std::uint64_t b = Mix(a);
  char text[48];
  std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llu",
                static_cast<unsigned long long>(a >> 32),
                static_cast<unsigned long long>((a >> 16) & 0xFFFF),
                static_cast<unsigned long long>(a & 0xFFF),
                static_cast<unsigned long long>(0x8000 | (b & 0x3FFF)),
                static_cast<unsigned long long>(id % kIdLimit));
  return text;
}

bool IsUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : HexValue(text[i]) < 0) return false;
  }
  return true;
}

std::optional<std::uint64_t> IdOfUuid(std::string_view uuid) {
  constexpr std::size_t kLength = 36;
  if (uuid.size() != kLength) return std::nullopt;
  std::uint64_t id = 0;
  for (std::size_t i = kLength - 12; i < kLength; ++i) {
    if (uuid[i] < '0' || uuid[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(uuid[i] - '0');
  }
  const std::string expected = UuidOf(id);
  for (std::size_t i = 0; i < kLength; ++i) {
    if (Lower(uuid[i]) != expected[i]) return std::nullopt;
  }
  return id;
}

std::optional<double> ReadAmount(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) {
    return std::nullopt;
  }
  if (fraction.size() > 8) fraction = fraction.substr(0, 8);
  const std::string cut = std::string(whole.empty() ? "0" : whole) + "." +
                          std::string(fraction.empty() ? "0" : fraction);
  double value = 0;
  const auto [end, error] = std::from_chars(cut.data(), cut.data() + cut.size(), value);
  if (error != std::errc{} || end != cut.data() + cut.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string Number8(double number) {
  if (!std::isfinite(number)) return "0.00000000";
  std::array<char, 400> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.8f", number);
  if (length <= 0) return "0.00000000";
  return std::string(text.data(), std::min(text.size() - 1, static_cast<std::size_t>(length)));
}

std::string TimeText(Time time) {
  using namespace std::chrono;
  const auto millis = floor<milliseconds>(time);
  const auto whole = floor<seconds>(millis);
  const auto date = floor<days>(whole);
  const year_month_day ymd{date};
  const hh_mm_ss hms{whole - date};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()));
  std::string out = text;
  const long fraction = static_cast<long>((millis - whole).count());
  if (fraction > 0) {
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%03ld", fraction);
    out += digits;
    while (out.back() == '0') out.pop_back();
  }
  return out;
}

std::string MarketName(const MarketTerms& market) {
  return market.quote + "-" + market.base;
}

}  // namespace sim::bittrex_wire
