// The buy-the-dip ladder: from the bids of a market's order book it picks the "buy walls" (price
// levels where many coins are bid) at or below the last price, not more than 30 % under it and
// at least `dip` % under the 24-hour high; keeps as many as the user's open sell orders allow;
// and places one limit buy order of a fixed size on each. In test mode it only reports the
// ladder. It never prompts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/exchange.h"
#include "net/result.h"

namespace command {

struct LadderOptions {
  std::string market;     // already validated with IsMarket
  double agg = 0;         // width of the book's price steps
  double size = 0;        // amount of the base currency of each buy order
  std::int64_t dip = 4;   // percent below the 24-hour high under which walls must lie
  std::int64_t dist = 2;  // least distance in percent between the ladder's walls; <= 0: unchecked
  std::int64_t top = 4;   // number of orders wanted
  double max = 0;         // highest price to pay; <= 0: no limit
  bool test = false;      // report only: read no account data and place nothing
};

// Picks the ladder and, outside test mode, hands it to the exchange's Buy; then prints the
// ladder as JSON and a line end to `out`. The first error of an exchange operation is returned
// unchanged; the ladder's own failures say what to change. A negative `top` counts as 0.
net::Status buy(const model::Client& client, model::Exchange& exchange,
                const LadderOptions& options, std::ostream& out);

}  // namespace command
