// A tradable currency pair of an exchange, and the hold list of the sell loops.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/currency.h"

namespace model {

struct Market {
  std::string Name;  // the exchange's own identifier, used in every call
  Currency Base = Currency::None;
  Currency Quote = Currency::None;
};

// Market names; the hold list of the sell loops.
class Markets : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;

  // True when one element equals `market` exactly, case included.
  bool HasMarket(std::string_view market) const;
};

// The base currency of the first market named exactly `market`; None when there is none.
Currency GetCurrency(const std::vector<Market>& markets, std::string_view market);

}  // namespace model
