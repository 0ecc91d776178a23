#include "model/cexio/archive_window.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace model {

namespace {

// How much further back than the last reading's time the next reading starts: more than any
// difference between this machine's clock and CEX.IO's, and more than one pass.
constexpr std::int64_t kOverlapMs = 60LL * 60 * 1000;
// The archive's longest window, less a day for the clocks' differences.
constexpr std::int64_t kLongestMs = 364LL * 24 * 60 * 60 * 1000;
constexpr std::size_t kPageSize = 1000;
// A bound on one reading: a server that pages on and on cannot hold the loop or spend the
// request limit.
constexpr int kMostPages = 20;

std::int64_t Ms(net::Clock::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

ArchiveWindow::ArchiveWindow(cexio::CurrentClient& client, net::Clock& clock)
    : client_(client), clock_(clock) {}

void ArchiveWindow::Expect(const std::string& id, std::int64_t createdMs) {
  // A time once known is kept: the same order may be named again without one.
  std::int64_t& taken = expected_[id];
  if (createdMs != 0 || taken == 0) taken = createdMs;
}

net::Result<cexio::Orders> ArchiveWindow::Read() {
  const std::int64_t now = Ms(clock_.Now());
  const std::int64_t oldest = now - kLongestMs;
  const std::int64_t usual = std::max(oldest, start_.value_or(now - kOverlapMs));
  std::int64_t from = usual;
  std::set<std::string> byId;  // named orders the window cannot reach
  for (const auto& [id, created] : expected_) {
    if (created <= oldest) {
      byId.insert(id);
    } else {
      from = std::min(from, created);
    }
  }
  cexio::Orders orders;
  for (int page = 0;; ++page) {
    if (page == kMostPages) {
      return net::Fail("cexio: the archive since " + std::to_string(from) + " has more than " +
                       std::to_string(kMostPages) + " pages");
    }
    auto read = client_.ArchivePage(from, page);
    if (!read) return net::Fail(std::move(read.error()));
    const std::size_t size = read->size();
    for (cexio::Order& order : *read) {
      // Before the usual start only the named orders are new: any other was closed by the time of
      // an earlier reading, which listed it.
      if (from < usual && order.CreatedMs < usual && !expected_.contains(order.Id)) continue;
      orders.push_back(std::move(order));
    }
    if (size < kPageSize) break;
  }
  for (const std::string& id : byId) {
    auto found = client_.OrderById(id);
    if (!found) return net::Fail(std::move(found.error()));
    if (*found && !(*found)->Status.empty()) orders.push_back(std::move(**found));
  }
  // A page boundary that moved while the pages were read lists an order twice.
  std::set<std::string> ids;
  std::erase_if(orders, [&](const cexio::Order& order) { return !ids.insert(order.Id).second; });
  start_ = now - kOverlapMs;
  expected_.clear();
  return orders;
}

}  // namespace model
