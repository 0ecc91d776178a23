#include "model/bitstamp/history_reader.h"

#include <functional>
#include <set>
#include <utility>

namespace model {

namespace {

// The largest page Bitstamp sends, and the deepest offset it accepts.
constexpr std::uint32_t kPageSize = 1000;
constexpr std::uint32_t kDeepestOffset = 200000;

// Reads back page after page until `reached` says a page reached far enough.
net::Result<HistoryRead> ReadBack(bitstamp::Api& client,
                                  const std::function<bool(const bitstamp::Transaction&)>& reached,
                                  bool untilReached) {
  HistoryRead read;
  // New transactions arriving between two requests push the older ones down, so a page may
  // repeat the end of the one before it; it never skips one.
  std::set<std::uint64_t> ids;
  for (std::uint32_t offset = 0; offset <= kDeepestOffset; offset += kPageSize) {
    auto page = client.GetUserTransactions(bitstamp::HistoryPage{offset, kPageSize});
    if (!page) return net::Fail(std::move(page.error()));
    bool reachedFloor = !untilReached;
    bool anyId = false;
    for (bitstamp::Transaction& transaction : *page) {
      if (reached(transaction)) reachedFloor = true;
      const std::optional<std::uint64_t> id = transaction.Id();
      if (id) {
        anyId = true;
        if (!ids.insert(*id).second) continue;
        if (!read.newest || *id > *read.newest) read.newest = id;
        if (!read.lowest || *id < *read.lowest) read.lowest = id;
      }
      read.transactions.push_back(std::move(transaction));
    }
    if (reachedFloor || !anyId || page->size() < kPageSize) break;
  }
  return read;
}

}  // namespace

net::Result<HistoryRead> ReadHistoryBack(bitstamp::Api& client,
                                         std::optional<std::uint64_t> floor) {
  return ReadBack(
      client,
      [&](const bitstamp::Transaction& transaction) {
        const std::optional<std::uint64_t> id = transaction.Id();
        return floor && id && *id <= *floor;
      },
      floor.has_value());
}

net::Result<HistoryRead> ReadHistorySince(bitstamp::Api& client,
                                          std::chrono::system_clock::time_point since) {
  return ReadBack(
      client,
      [&](const bitstamp::Transaction& transaction) { return transaction.DateTime() < since; },
      true);
}

}  // namespace model
