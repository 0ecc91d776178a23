#include "gdax/product.h"

#include <charconv>

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

// Empty (absent) or one decimal number, as a JSON number token reads.
bool IsDecimalOrEmpty(std::string_view text) {
  if (text.empty()) return true;
  // from_chars also reads "inf", "nan" and ".5", none of which is a JSON number.
  const std::size_t first = text.front() == '-' ? 1 : 0;
  if (first >= text.size() || text[first] < '0' || text[first] > '9') return false;
  double number = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, number, std::chars_format::fixed);
  return ptr == end && ec == std::errc{};
}

net::Status ReadProduct(simdjson::dom::element element, GdaxProduct& product) {
  auto object = fields::Object(element, "product");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  using net::decode::Text;
  for (auto field : *object) {
    const std::string_view key = field.key;
    const simdjson::dom::element value = field.value;
    if (key == "id") {
      net::decode::Store(status, Text(value, key), product.Id);
    } else if (key == "base_currency") {
      net::decode::Store(status, Text(value, key), product.BaseCurrency);
    } else if (key == "quote_currency") {
      net::decode::Store(status, Text(value, key), product.QuoteCurrency);
    } else if (key == "base_min_size") {
      net::decode::Store(status, Text(value, key), product.BaseMinSize);
    } else if (key == "base_max_size") {
      net::decode::Store(status, Text(value, key), product.BaseMaxSize);
    } else if (key == "quote_increment") {
      net::decode::Store(status, Text(value, key), product.QuoteIncrement);
    } else if (key == "base_increment") {
      net::decode::Store(status, Text(value, key), product.BaseIncrement);
    } else if (key == "min_market_funds") {
      net::decode::Store(status, Text(value, key), product.MinMarketFunds);
    }
    if (!status) return status;
  }
  return {};
}

net::Status ReadProducts(simdjson::dom::element element, std::vector<GdaxProduct>& products) {
  return net::decode::ListOf(element, "products", products, ReadProduct);
}

}  // namespace

bool GdaxProduct::HasDecimalSizes() const {
  return IsDecimalOrEmpty(BaseMinSize) && IsDecimalOrEmpty(BaseMaxSize) &&
         IsDecimalOrEmpty(QuoteIncrement) && IsDecimalOrEmpty(BaseIncrement) &&
         IsDecimalOrEmpty(MinMarketFunds);
}

net::Result<std::vector<GdaxProduct>> DecodeProducts(std::string_view body) {
  return net::decode::Reply<std::vector<GdaxProduct>>(body, ReadProducts);
}

std::optional<int> IncrementPrecision(std::string_view increment) {
  const std::size_t point = increment.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  return static_cast<int>(increment.size() - point - 1);
}

std::string_view WithoutTrailingZeros(std::string_view increment) {
  if (increment.find('.') == std::string_view::npos) return increment;
  while (increment.ends_with('0')) increment.remove_suffix(1);
  return increment;
}

}  // namespace gdax
