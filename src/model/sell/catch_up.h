// A sell loop's look back at its start (`sell --catch-up=DURATION`): the buys filled while no loop
// ran are answered from the exchange's own records, since nothing is kept on disk. The exchange
// lists the user's buy fills of the window and the sell orders placed in it; a fill "has a sell"
// when a sell order in its market, at the price the loop gives it (buy price times the
// multiplier, at the market's precision), for what the loop sells of it (its buy order's share
// under the hold rule), open or executed, was placed at or after the fill; an executed sell known
// only by its executions' price may have got more than its limit, and answers the fill of the
// highest sell price at or below that price. Each sell order
// accounts for one fill, or for a run of fills at one price that it sells together as a loop
// merges them (the fills of one pass, or small parts sold once they reach the minimum). A sell
// placed by hand at another price or for another amount is not recognised.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/currency.h"
#include "model/market.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

// What the user asked for: how far back to look, and whether only to print what was found.
struct CatchUp {
  std::optional<std::chrono::seconds> window;  // no look back without it
  bool test = false;

  friend bool operator==(const CatchUp&, const CatchUp&) = default;
};

// Reads a duration such as "90m", "24h" or "7d" (a whole number of s, m, h or d, above zero);
// fails with "catch-up <text> is invalid".
net::Result<std::chrono::seconds> ParseCatchUpWindow(const std::string& text);

// One execution of a buy order of the user in the window.
struct PastBuy {
  std::string key;    // the execution's identity as the loop's fills carry it
  std::string order;  // the buy order's identifier
  std::string trade;  // the exchange's trade id, where it gives one
  std::string market;
  double amount = 0;  // what it executed
  double price = 0;   // the buy's limit price, which the sell price is made from
  net::Clock::TimePoint time{};
};

// A sell order of the user placed in the window, open or executed in full or in part.
struct PastSell {
  std::string id;
  std::string market;
  double amount = 0;  // what it was placed for
  double price = 0;   // its limit price, or as `executedPrice` says
  // The price is what its executions got, which is its limit or better (an order that found a
  // better price when it was placed): it answers a fill whose sell price is at or below it.
  bool executedPrice = false;
  // When it was placed; where the exchange keeps no placing time of an executed order, the time
  // of its first execution, which is no earlier.
  net::Clock::TimePoint placed{};
};

struct CatchUpHistory {
  std::vector<PastBuy> buys;
  std::vector<PastSell> sells;
};

// What the look found for one buy fill.
struct CatchUpFinding {
  enum class Verdict {
    Owed,      // no sell answers it: answered now
    Answered,  // sell order `by` answers it
    Left,      // nothing to sell for it: `why` says
  };
  PastBuy buy;
  Verdict verdict = Verdict::Owed;
  double quantity = 0;  // what the loop sells for it
  double price = 0;     // at that price
  std::string by;
  std::string why;
};

// What the loop knows of each market for the look.
struct CatchUpMarkets {
  std::function<int(const std::string&)> precision;
  std::function<Currency(const std::string&)> base;
};

// The findings for every buy of `history`, oldest fill first.
std::vector<CatchUpFinding> FindOwed(const CatchUpHistory& history, double multiplier,
                                     const Markets& hold, const CatchUpMarkets& markets);

// The line printed for `finding`: "catch-up: buy <order> [trade <id>] <market> <amount> at
// <price> filled <time>: " and the verdict; with `test`, an owed fill is only named.
std::string CatchUpLine(const CatchUpFinding& finding, bool test);

}  // namespace model
