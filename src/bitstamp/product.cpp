#include "bitstamp/product.h"

namespace bitstamp {

const std::vector<Market>& GetMarkets() {
  static const std::vector<Market> markets{
      {"btceur", 2, "btc", "eur"}, {"etheur", 2, "eth", "eur"}, {"ethbtc", 8, "eth", "btc"},
      {"ltceur", 2, "ltc", "eur"}, {"ltcbtc", 8, "ltc", "btc"}, {"xrpeur", 5, "xrp", "eur"},
      {"xrpbtc", 8, "xrp", "btc"},
  };
  return markets;
}

}  // namespace bitstamp
