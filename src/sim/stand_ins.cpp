#include "sim/stand_ins.h"

namespace sim {

const std::vector<StandIn>& StandIns() {
  // One line per exchange stand-in, such as {"Bitstamp", &MakeBitstamp}.
  static const std::vector<StandIn> standIns = {
      {"Bitstamp", &MakeBitstamp},
      {"CEX.IO", &MakeCexio},
      {"Bittrex", &MakeBittrex},
      {"GDAX", &MakeGdax},
  };
  return standIns;
}

}  // namespace sim
