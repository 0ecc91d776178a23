#include "gdax/time.h"

#include <cstdio>

namespace gdax {

namespace {

using namespace std::chrono;

enum class Layout { PlusZero, TZ, Bare };

// Reads exactly `count` digits at `pos` into `out`; false when they are not all digits.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, std::string_view literal) {
  if (text.substr(pos, literal.size()) != literal) return false;
  pos += literal.size();
  return true;
}

// The time of `text` in one layout; false when it does not fit.
bool ParseLayout(std::string_view text, Layout layout, system_clock::time_point& out) {
  std::size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(text, pos, 4, y) || !Expect(text, pos, "-") || !Digits(text, pos, 2, mo) ||
      !Expect(text, pos, "-") || !Digits(text, pos, 2, d) ||
      !Expect(text, pos, layout == Layout::TZ ? "T" : " ") || !Digits(text, pos, 2, h) ||
      !Expect(text, pos, ":") || !Digits(text, pos, 2, mi) || !Expect(text, pos, ":") ||
      !Digits(text, pos, 2, s)) {
    return false;
  }
  // The fraction: a point and at least one digit; digits beyond nanoseconds are cut off.
  nanoseconds fraction{0};
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::int64_t nanos = 0;
    std::size_t count = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
      if (count < 9) nanos = nanos * 10 + (text[pos] - '0');
    }
    if (count == 0) return false;
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
    fraction = nanoseconds{nanos};
  }
  if (layout == Layout::PlusZero && !Expect(text, pos, "+00")) return false;
  if (layout == Layout::TZ && !Expect(text, pos, "Z")) return false;
  if (pos != text.size()) return false;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return false;
  // The zero time, as written back, reads as the zero time; other dates must fit the clock's
  // 64-bit nanoseconds (the years 1678 to 2261).
  if (y == 1 && mo == 1 && d == 1 && h == 0 && mi == 0 && s == 0 && fraction.count() == 0) {
    out = {};
    return true;
  }
  if (y < 1678 || y > 2261) return false;
  out = sys_days{date} + hours{h} + minutes{mi} + seconds{s} +
        duration_cast<system_clock::duration>(fraction);
  return true;
}

}  // namespace

net::Result<GdaxTime> ParseGdaxTime(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (const char c : raw) {
    if (c != '"') text += c;
  }
  for (const Layout layout : {Layout::PlusZero, Layout::TZ, Layout::Bare}) {
    system_clock::time_point time;
    if (ParseLayout(text, layout, time)) return GdaxTime{time};
  }
  return net::Fail("gdax: time \"" + text +
                   "\" is in none of the layouts 2006-01-02T15:04:05Z, 2006-01-02 15:04:05+00 "
                   "and 2006-01-02 15:04:05");
}

std::string FormatGdaxTime(const GdaxTime& time) {
  if (time.IsZero()) return "0001-01-01T00:00:00Z";
  const auto day = floor<days>(time.Time);
  const year_month_day date{day};
  const hh_mm_ss clock{duration_cast<nanoseconds>(time.Time - day)};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  std::string result = text;
  auto nanos = clock.subseconds().count();
  if (nanos != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    result += digits;
  }
  return result + "Z";
}

}  // namespace gdax
