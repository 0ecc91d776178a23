#include "model/ladder_reconcile.h"

namespace model {

LadderReconcile::Verdict LadderReconcile::Judge(const OpenOrder& order) {
  if (!order.buy) return Verdict::Leave;
  if (BookEntry* entry = book_.EntryByPrice(order.price); entry != nullptr) {
    entry->Skip = true;
    return Verdict::Keep;
  }
  return size_ >= order.amount ? Verdict::Cancel : Verdict::Leave;
}

}  // namespace model
