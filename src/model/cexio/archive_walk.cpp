#include "model/cexio/archive_walk.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "model/cexio/adapter.h"

namespace model {

namespace {

// The pace: one request every two seconds on average, at most 30 in one pass.
constexpr double kRequestsPerSecond = 0.5;
constexpr double kMostInOnePass = 30;
// How far back a pair is first asked, and how much further back than its newest last trade
// it is asked afterwards.
constexpr std::int64_t kFirstLookBack = 24 * 3600;
constexpr std::int64_t kOverlap = 3600;
constexpr auto kListAgain = std::chrono::hours(1);
// How often the first read asks again for a pair that met the request limit; the client waits
// longer before each (1 s, 2 s, 4 s ...).
constexpr int kLimitedTries = 6;

// Whether an error says the exchange turned the request down for too many requests.
bool TooMany(const net::Error& error) {
  std::string text = error.message;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return error.refused && (text.find("rate limit") != std::string::npos ||
                           text.find("too many requests") != std::string::npos);
}

std::int64_t Seconds(net::Clock::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

ArchiveWalk::ArchiveWalk(cexio::Client& client, net::Clock& clock)
    : client_(client), clock_(clock) {}

net::Result<cexio::Orders> ArchiveWalk::ReadEvery() {
  if (auto listed = List(true); !listed) return net::Fail(std::move(listed.error()));
  // Every pair must be read for the start to hold: one that meets the request limit is asked
  // again once the client has waited it out.
  for (const std::string& market : turn_) {
    for (int tries = 1;; ++tries) {
      auto read = Read(market);
      if (read) break;
      if (!TooMany(read.error()) || tries == kLimitedTries) {
        reading_.clear();
        return net::Fail(std::move(read.error()));
      }
    }
  }
  // The first read is not counted against the pace of the passes.
  allowance_ = 0;
  refilledAt_ = clock_.Steady();
  return TakeReading();
}

net::Result<cexio::Orders> ArchiveWalk::ReadClosedSince(std::int64_t since) {
  cexio::Orders orders;
  for (const std::string& market : turn_) {
    const Pair& pair = pairs_.at(market);
    for (int tries = 1;; ++tries) {
      auto read = client_.ArchivedOrders(pair.symbol1, pair.symbol2,
                                         cexio::ArchiveQuery{std::nullopt, since});
      if (read) {
        orders.insert(orders.end(), read->begin(), read->end());
        break;
      }
      if (!TooMany(read.error()) || tries == kLimitedTries)
        return net::Fail(std::move(read.error()));
    }
  }
  return orders;
}

net::Result<cexio::Orders> ArchiveWalk::ReadNow(const std::set<std::string>& markets) {
  cexio::Orders orders;
  for (const std::string& market : markets) {
    if (!reading_.contains(market)) {
      if (auto read = Read(market); !read) return net::Fail(std::move(read.error()));
    }
    const cexio::Orders& read = reading_[market];
    orders.insert(orders.end(), read.begin(), read.end());
  }
  return orders;
}

cexio::Orders ArchiveWalk::Walk(const std::set<std::string>& hot) {
  Refill();
  if (clock_.Steady() - listedAt_ >= kListAgain) {
    if (auto listed = List(false); !listed) error_ = std::move(listed.error());
  }
  // The user's own pairs first, those read longest ago before the others.
  std::vector<std::string> own(hot.begin(), hot.end());
  // A pair the list does not show (yet) counts as never read.
  std::erase_if(own, [&](const std::string& market) { return reading_.contains(market); });
  const auto readAt = [&](const std::string& market) {
    const auto known = pairs_.find(market);
    return known != pairs_.end() ? known->second.readAt : net::Clock::SteadyPoint{};
  };
  std::ranges::stable_sort(
      own, [&](const std::string& a, const std::string& b) { return readAt(a) < readAt(b); });
  bool stopped = false;
  for (const std::string& market : own) {
    if (allowance_ < 1) break;
    if (auto read = Read(market); !read) {
      error_ = std::move(read.error());
      stopped = true;
      break;
    }
  }
  // Then the turn, from where the last pass stopped; a failed pair is the first of the next.
  for (std::size_t looked = 0; !stopped && looked < turn_.size() && allowance_ >= 1; ++looked) {
    next_ %= turn_.size();
    const std::string& market = turn_[next_];
    if (!reading_.contains(market)) {
      if (auto read = Read(market); !read) {
        error_ = std::move(read.error());
        break;
      }
    }
    ++next_;
  }
  return TakeReading();
}

double ArchiveWalk::MinLotSize(const std::string& market) const {
  const auto known = pairs_.find(market);
  return known != pairs_.end() ? known->second.minLotSize : 0;
}

std::optional<net::Error> ArchiveWalk::TakeError() {
  return std::exchange(error_, std::nullopt);
}

net::Status ArchiveWalk::List(bool first) {
  auto listed = client_.CurrencyLimits();
  if (!listed) return net::Fail(std::move(listed.error()));
  listedAt_ = clock_.Steady();
  // A pair listed after the first read cannot hold a trade from before the loop began.
  const std::int64_t since = Seconds(clock_.Now()) - kFirstLookBack;
  std::map<std::string, Pair> pairs;
  std::vector<std::string> turn;
  for (const cexio::Pair& pair : *listed) {
    const std::string market = encodePair(pair.Symbol1, pair.Symbol2);
    if (pairs.contains(market)) continue;
    auto known = pairs_.find(market);
    auto [added, _] =
        pairs.emplace(market, known != pairs_.end() ? known->second
                                                    : Pair{pair.Symbol1, pair.Symbol2, since, {}});
    added->second.minLotSize = pair.MinLotSize;
    turn.push_back(market);
  }
  // The turn goes on at the same pair where it can.
  const std::string at = !first && next_ < turn_.size() ? turn_[next_] : std::string();
  pairs_ = std::move(pairs);
  turn_ = std::move(turn);
  const auto found = std::ranges::find(turn_, at);
  next_ = found != turn_.end() ? static_cast<std::size_t>(found - turn_.begin()) : 0;
  return {};
}

net::Status ArchiveWalk::Read(const std::string& market) {
  auto known = pairs_.find(market);
  if (known == pairs_.end()) {
    // An open order on a pair the list did not show: asked as a pair listed later.
    auto pair = decodePair(market);
    if (!pair) return net::Fail(std::move(pair.error()));
    known =
        pairs_
            .emplace(market,
                     Pair{pair->symbol1, pair->symbol2, Seconds(clock_.Now()) - kFirstLookBack, {}})
            .first;
  }
  Pair& pair = known->second;
  allowance_ -= 1;
  auto orders = client_.ArchivedOrders(pair.symbol1, pair.symbol2,
                                       cexio::ArchiveQuery{std::nullopt, pair.since - kOverlap});
  if (!orders) return net::Fail(std::move(orders.error()));
  pair.readAt = clock_.Steady();
  for (const cexio::Order& order : *orders) {
    if (const auto last = cexio::ArchiveSeconds(order.LastTxTime)) {
      // A time from the future (a wrong stamp) would hide every later trade of the pair.
      pair.since = std::max(pair.since, std::min(*last, Seconds(clock_.Now())));
    }
  }
  reading_[market] = std::move(*orders);
  return {};
}

void ArchiveWalk::Refill() {
  const net::Clock::SteadyPoint now = clock_.Steady();
  const double seconds = std::chrono::duration<double>(now - refilledAt_).count();
  allowance_ = std::min(kMostInOnePass, allowance_ + std::max(0.0, seconds) * kRequestsPerSecond);
  refilledAt_ = now;
}

cexio::Orders ArchiveWalk::TakeReading() {
  lastRead_.clear();
  for (const auto& entry : reading_) lastRead_.insert(entry.first);
  cexio::Orders orders;
  for (const std::string& market : turn_) {
    const auto read = reading_.find(market);
    if (read == reading_.end()) continue;
    orders.insert(orders.end(), std::make_move_iterator(read->second.begin()),
                  std::make_move_iterator(read->second.end()));
    reading_.erase(read);
  }
  // Pairs read outside the list (an open order's pair it did not show) come last.
  for (auto& [market, read] : reading_) {
    orders.insert(orders.end(), std::make_move_iterator(read.begin()),
                  std::make_move_iterator(read.end()));
  }
  reading_.clear();
  return orders;
}

}  // namespace model
