#include "bitstamp/request.h"


#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "net/hmac.h"
#include "net/http.h"

namespace bitstamp {

std::string Sign(std::string_view message, std::string_view secret) {
  return net::HmacSha256Hex(secret, message, net::HexCase::upper);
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
                       std::string_view customerId, std::string_view nonce) {
  std::string message(nonce);
  message += customerId;
  message += key;
  form["key"] = std::string(key);
  form["signature"] = Sign(message, secret);
  form["nonce"] = std::string(nonce);
  std::vector<std::pair<std::string, std::string>> pairs(std::make_move_iterator(form.begin()),
                                                         std::make_move_iterator(form.end()));
  return net::FormEncode(pairs);
}

Form HistoryForm(const HistoryPage& page) {
  return {{"limit", std::to_string(page.limit)},
          {"offset", std::to_string(page.offset)},
          {"sort", "desc"}};
}

}  // namespace bitstamp
