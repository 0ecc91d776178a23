#include "model/currency.h"

#include "model/fold.h"

namespace model {

std::string_view String(Currency currency) {
  const auto i = static_cast<std::size_t>(currency);
  return i < CurrencyString.size() ? CurrencyString[i] : std::string_view{};
}

Currency NewCurrency(std::string_view data) {
  for (std::size_t i = 1; i < CurrencyString.size(); ++i) {
    if (EqualFold(data, CurrencyString[i])) return static_cast<Currency>(i);
  }
  return Currency::None;
}

}  // namespace model
