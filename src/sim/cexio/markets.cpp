#include "sim/cexio/markets.h"

namespace sim::cexio {

namespace {

PairLimits Pair(std::string symbol1, std::string symbol2, double start, int priceDecimals,
                double minLotSize, double maxLotSize, double minPrice, double maxPrice) {
  PairLimits pair;
  pair.terms.base = std::move(symbol1);
  pair.terms.quote = std::move(symbol2);
  pair.terms.start = start;
  pair.terms.priceDecimals = priceDecimals;
  pair.terms.amountDecimals = 8;
  pair.terms.minAmount = minLotSize;
  pair.minLotSizeS2 = pair.terms.quote == "BTC" ? 0.0001 : 2.5;
  pair.maxLotSize = maxLotSize;
  pair.minPrice = minPrice;
  pair.maxPrice = maxPrice;
  return pair;
}

}  // namespace

const std::vector<PairLimits>& Pairs() {
  static const std::vector<PairLimits> pairs{
      Pair("BTC", "USD", 42000, 1, 0.01, 30, 100, 1000000),
      Pair("BTC", "EUR", 39000, 1, 0.01, 30, 100, 1000000),
      Pair("ETH", "USD", 2300, 2, 0.1, 1000, 2.5, 100000),
      Pair("ETH", "EUR", 2100, 2, 0.1, 1000, 2.5, 100000),
      Pair("ETH", "BTC", 0.055, 6, 0.1, 1000, 0.0001, 1),
      Pair("LTC", "EUR", 65, 2, 0.1, 5000, 0.1, 10000),
  };
  return pairs;
}

const PairLimits* FindPair(const std::string& symbol1, const std::string& symbol2) {
  for (const PairLimits& pair : Pairs()) {
    if (pair.terms.base == symbol1 && pair.terms.quote == symbol2) return &pair;
  }
  return nullptr;
}

std::map<std::string, double> OpeningBalances() {
  return {{"BTC", 20}, {"ETH", 400}, {"LTC", 2000}, {"USD", 500000}, {"EUR", 500000}};
}

int CurrencyDecimals(const std::string& currency) {
  return currency == "USD" || currency == "EUR" || currency == "GBP" ? 2 : 8;
}

}  // namespace sim::cexio
