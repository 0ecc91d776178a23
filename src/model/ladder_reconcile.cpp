#include "model/ladder_reconcile.h"

namespace model {

LadderReconcile::Verdict LadderReconcile::Judge(const OpenOrder& order) {
  if (!order.buy) return Verdict::Leave;
  // Two walls may round to one price: each order there stands for one entry, so that a run
  // places only the entries that no order stands for, and runs that repeat add none.
  bool atLadderPrice = false;
  for (BookEntry& entry : book_) {
    if (entry.Price != order.price) continue;
    atLadderPrice = true;
    if (!entry.Skip) {
      entry.Skip = true;
      return Verdict::Keep;
    }
  }
  if (atLadderPrice) return Verdict::Keep;
  return size_ >= order.amount ? Verdict::Cancel : Verdict::Leave;
}

}  // namespace model
