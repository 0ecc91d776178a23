// The CEX.IO stand-in's market place: the pairs it trades, with the limits its currency limits
// report and its order checks apply, the demo account's opening balances and the demo
// credentials.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/venue.h"

namespace sim::cexio {

// One pair as CEX.IO lists it in its currency limits.
struct PairLimits {
  MarketTerms terms;        // symbol1 is terms.base, symbol2 terms.quote; minLotSize is minAmount
  double minLotSizeS2 = 0;  // the smallest order total, in symbol2
  double maxLotSize = 0;    // the largest order amount, in symbol1
  double minPrice = 0;
  double maxPrice = 0;
};

// The pairs, in the order the currency limits list them: BTC/USD, BTC/EUR, ETH/USD, ETH/EUR,
// ETH/BTC, LTC/EUR.
const std::vector<PairLimits>& Pairs();

// The pair with these symbols (exact, case included); null when CEX.IO trades no such pair.
const PairLimits* FindPair(const std::string& symbol1, const std::string& symbol2);

// The demo account's balances when the simulator starts: enough for many ladders.
std::map<std::string, double> OpeningBalances();

// Decimal places CEX.IO writes an amount of `currency` with: 2 for fiat money, 8 for the rest.
int CurrencyDecimals(const std::string& currency);

// The demo account's credentials, as the bot's prompts ask for them.
inline constexpr char kDemoKey[] = "HLixH1aYdOIWOoRyoHkFpHlawrM";
inline constexpr char kDemoSecret[] = "SVeCgkULpwvbMYOHNlXxDHjbLb4";
inline constexpr char kDemoUserName[] = "up100000001";
// The demo account's sub-account, which today's CEX.IO takes API orders for.
inline constexpr char kDemoSubAccount[] = "demo-sub1";

}  // namespace sim::cexio
