#include "cexio/request.h"


#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "net/hmac.h"
#include "net/http.h"

namespace cexio {

std::string Sign(std::string_view message, std::string_view secret) {
  return net::HmacSha256Hex(secret, message, net::HexCase::upper);
}

std::string RequestSignature(std::string_view nonce, std::string_view userName,
                             std::string_view key, std::string_view secret) {
  std::string message(nonce);
  message += userName;
  message += key;
  return Sign(message, secret);
}

std::string FormatDecimal(double number) {
  // Fixed notation without a precision is the shortest text that reads back as the same double.
  std::array<char, 400> buffer{};
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed);
  // The buffer holds the longest fixed text of a double (some 330 characters).
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

std::string SignedBody(Form form, std::string_view key, std::string_view secret,
                       std::string_view userName, std::string_view nonce) {
  form["key"] = std::string(key);
  form["signature"] = RequestSignature(nonce, userName, key, secret);
  form["nonce"] = std::string(nonce);
  std::vector<std::pair<std::string, std::string>> pairs(std::make_move_iterator(form.begin()),
                                                         std::make_move_iterator(form.end()));
  return net::FormEncode(pairs);
}

std::string PairPath(std::string_view operation, std::string_view symbol1,
                     std::string_view symbol2) {
  std::string path(operation);
  path += '/';
  path += PathSegment(symbol1);
  path += '/';
  path += PathSegment(symbol2);
  return path;
}

DateWindow LastTwelveMonths(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(now);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  // An invalid day of a valid month converts as that many days after the month's first.
  const year_month_day back{date.year() - years{1}, date.month(), date.day()};
  const sys_seconds from = sys_days(back) + (seconds - day);
  return {from.time_since_epoch().count(), seconds.time_since_epoch().count()};
}

}  // namespace cexio
