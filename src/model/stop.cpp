/*
 * Looks up the cap on new buys in `stopTable`, from the highest threshold down.
 */
#include "model/stop.h"

#include <algorithm>

namespace model {

int CanOpenBuy(int hasOpenSell, int top) {
  // Relies on rows ascending by `hasOpenSell`: 12 open sells skip row 20 and match row 10, so a
  // `top` of 3 becomes 1.
  for (auto row = stopTable.rbegin(); row != stopTable.rend(); ++row) {
    if (row->hasOpenSell <= hasOpenSell) return std::min(top, row->canOpenBuy);
  }
  // Below the lowest threshold, 4, nothing is capped.
  return top;
}

}  // namespace model
