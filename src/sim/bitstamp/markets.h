// The markets and the demo account of the Bitstamp stand-in: a few of Bitstamp's pairs with the
// names, price precisions and minimum order values Bitstamp uses, and the balances a demo ladder
// needs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/venue.h"

namespace sim {

struct BitstampMarket {
  MarketTerms terms;    // the neutral market: "BTC", "EUR", precisions, start price
  std::string name;     // the pair as request paths name it: "btceur"
  double minimumValue;  // the smallest order value, in the quote currency
  std::string minimum;  // that value as Bitstamp words it: "5.0 EUR"

  // "BTC/EUR", as orders name their pair.
  std::string Pair() const;
  // "btc" and "eur", as transactions and balances name the currencies.
  std::string Base() const;
  std::string Quote() const;
};

// Every market of the stand-in, in a fixed order.
const std::vector<BitstampMarket>& BitstampMarkets();
// The market called `name` ("btceur"); null when there is none.
const BitstampMarket* FindBitstampMarket(std::string_view name);
// The market with the venue key `key` ("BTC-EUR"); null when there is none.
const BitstampMarket* BitstampMarketByKey(std::string_view key);

// Decimal places Bitstamp shows an amount of `currency` ("eur", "btc") with: 2 for money, 8 for
// crypto-currencies.
int BitstampCurrencyDecimals(std::string_view currency);

// The demo account's balances by currency ("EUR": 100000, ...).
std::map<std::string, double> BitstampDemoBalances();

}  // namespace sim
