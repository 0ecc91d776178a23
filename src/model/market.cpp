#include "model/market.h"

#include <algorithm>

namespace model {

bool Markets::HasMarket(std::string_view market) const {
  return std::find(begin(), end(), market) != end();
}

Currency GetCurrency(const std::vector<Market>& markets, std::string_view market) {
  for (const Market& m : markets) {
    if (m.Name == market) return m.Base;
  }
  return Currency::None;
}

}  // namespace model
