// Bitstamp sends the user's transactions a page at a time, newest first, and only the newest
// page unless asked for more. The sell loop reads back from the newest transaction, page after
// page, until it reaches one that an earlier read had already seen (by id, which grows with every
// transaction of the account), so that an outage of hours, or a ladder filled in many parts among
// other trades, cannot push a fill past the first page unread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "bitstamp/api.h"
#include "net/result.h"

namespace model {

// Whether a read went all the way down to its floor or stopped before it.
struct HistoryRead {
  bitstamp::Transactions transactions;  // newest first, each once
  std::optional<std::uint64_t> newest;  // the highest id read; nothing when none carried one
  std::optional<std::uint64_t> lowest;  // the lowest id read
};

// The transactions from the newest down to the first whose id is at or below `floor`, that one's
// page included; only the newest page when there is no floor. It stops early at the end of the
// history, at a page whose transactions carry no id, and at the deepest page Bitstamp serves.
// The first failing request fails the whole.
net::Result<HistoryRead> ReadHistoryBack(bitstamp::Api& client, std::optional<std::uint64_t> floor);

// The transactions from the newest down to the page that reaches one made before `since`, that
// page included; it stops early as ReadHistoryBack does.
net::Result<HistoryRead> ReadHistorySince(bitstamp::Api& client,
                                          std::chrono::system_clock::time_point since);

}  // namespace model
