#include "model/currency.h"

namespace model {

std::string_view String(Currency currency) {
  const auto i = static_cast<std::size_t>(currency);
  return i < CurrencyString.size() ? CurrencyString[i] : std::string_view{};
}

}  // namespace model
