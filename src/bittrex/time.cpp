#include "bittrex/time.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace bittrex {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of `count` digits at `at`; -1 when one of them is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

net::Result<Time> Invalid(std::string_view text, std::string_view why) {
  return net::Fail("parsing time \"" + std::string(text) + "\" as \"" + std::string(kTimeLayout) +
                   "\": " + std::string(why));
}

}  // namespace

net::Result<Time> ParseTime(std::string_view text) {
  using namespace std::chrono;
  constexpr std::size_t kLength = 19;  // 2006-01-02T15:04:05
  if (text.size() < kLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':') {
    return Invalid(text, "does not fit the layout");
  }
  const int y = Digits(text, 0, 4);
  const int mo = Digits(text, 5, 2);
  const int d = Digits(text, 8, 2);
  const int h = Digits(text, 11, 2);
  const int mi = Digits(text, 14, 2);
  const int s = Digits(text, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) {
    return Invalid(text, "does not fit the layout");
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return Invalid(text, "value out of range");
  // A fraction of a second: a point and at least one digit; digits past nanoseconds are cut.
  std::int64_t nanos = 0;
  std::size_t at = kLength;
  if (at < text.size()) {
    if (text[at] != '.' || at + 1 == text.size()) return Invalid(text, "extra text after the time");
    std::int64_t scale = 100'000'000;
    for (++at; at < text.size(); ++at) {
      if (!IsDigit(text[at])) return Invalid(text, "extra text after the time");
      nanos += scale * (text[at] - '0');
      scale /= 10;
    }
  }
  // The clock counts nanoseconds in 64 bits: about the years 1678 to 2261.
  const std::int64_t seconds =
      static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * 86'400 + h * 3'600 +
      mi * 60 + s;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (seconds > kLimit || seconds < -kLimit) return Invalid(text, "year out of range");
  return Time(duration_cast<Time::duration>(std::chrono::seconds(seconds) + nanoseconds(nanos)));
}

std::string FormatTime(Time time) {
  using namespace std::chrono;
  const auto whole = floor<seconds>(time);
  const auto date = floor<days>(whole);
  const year_month_day ymd{date};
  const hh_mm_ss hms{whole - date};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()));
  return text;
}

}  // namespace bittrex
