// The limit on new buy orders: the more sell orders stand open in a market (buys not yet sold
// at a profit), the fewer new buy orders the ladder may place.
#pragma once

#include <array>

namespace model {

struct stopRow {
  int hasOpenSell;
  int canOpenBuy;
};

inline constexpr std::array<stopRow, 3> stopTable{{{4, 2}, {10, 1}, {20, 0}}};

// The number of new buy orders allowed with `hasOpenSell` open sell orders when `top` are wanted.
int CanOpenBuy(int hasOpenSell, int top);

}  // namespace model
