// The fixed list of Bitstamp markets the program trades. Its order matters: the transaction
// accessors search it from the top.
#pragma once

#include <string>
#include <vector>

namespace bitstamp {

struct Market {
  std::string Name;  // the market's identifier in request paths, e.g. "btceur"
  int Prec = 0;      // decimal places of a price on this market
  std::string Base;  // lower-case currency codes, as they name transaction members
  std::string Quote;
};

// The market table, always in the same order.
const std::vector<Market>& GetMarkets();

}  // namespace bitstamp
