// The exchange stand-ins the simulator can run, by the names the bot gives the exchanges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/exchange_api.h"

namespace sim {

struct StandIn {
  std::string name;  // "Bitstamp", "CEX.IO", "Bittrex", "GDAX"
  std::unique_ptr<ExchangeApi> (*make)(Context&);
};

// Every stand-in built into this program, in the order they are served and printed.
const std::vector<StandIn>& StandIns();

}  // namespace sim
