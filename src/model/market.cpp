#include "model/market.h"

#include <algorithm>

namespace model {

bool Markets::HasMarket(std::string_view market) const {
  return std::find(begin(), end(), market) != end();
}

}  // namespace model
