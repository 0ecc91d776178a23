// CEX.IO lists the closed orders of one pair per request, and allows a user 600 requests in ten
// minutes. The walk keeps the sell loop well within that: one request per pair, for every closed
// order whose last trade came since the pair was last read (its record names how it was
// closed), at a pace of one request every two seconds on average (half the limit). Each pass
// reads first the pairs the user has open orders on, then goes on around the other pairs from
// where the last pass stopped, as far as the pace allows; a failed request (such as "Rate limit
// exceeded") ends the pass's reading, keeps what was read, and the next pass resumes there.
//
// Orders are picked by the time of their last trade, never by when they were placed, so a buy
// placed long ago that fills now is found. How far back each pair is asked follows the newest
// last trade its replies have shown (CEX.IO's own clock), less an hour, so every order shows up
// in at least one reply after it closed, and stops showing up an hour after a newer one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cexio/client.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

class ArchiveWalk {
 public:
  // `client` and `clock` must outlive the walk.
  ArchiveWalk(cexio::Client& client, net::Clock& clock);

  // The first read: the pairs CEX.IO lists and the closed orders of the last day of every one of
  // them; a pair that meets the request limit is asked again after the client's pause, a few
  // times, and any other failing request fails the whole.
  net::Result<cexio::Orders> ReadEvery();
  // The closed orders of the pairs `markets` ("BTC-EUR") now, whatever the pace; the next Walk()
  // returns them too instead of asking again.
  net::Result<cexio::Orders> ReadNow(const std::set<std::string>& markets);
  // For a look back at the start, after ReadEvery: the closed orders of every pair whose last
  // trade came at or after `since` (seconds since 1970), asked as ReadEvery asks; the pace and
  // the pairs' own windows are left as they were.
  net::Result<cexio::Orders> ReadClosedSince(std::int64_t since);
  // One pass: the closed orders of the pairs `hot` (the user's own), those read longest ago
  // first, then of the other pairs in turn, as far as the pace allows. Never fails: the error
  // that ended the reading is kept for TakeError().
  cexio::Orders Walk(const std::set<std::string>& hot);
  // The error that ended the last reading early, once; nothing when there was none.
  std::optional<net::Error> TakeError();

  // The pairs whose archive the last reading holds.
  const std::set<std::string>& LastRead() const { return lastRead_; }
  // How many pairs the walk goes around.
  std::size_t PairCount() const { return pairs_.size(); }
  // The least amount of an order on `market`, as CEX.IO listed it last; 0 when unknown.
  double MinLotSize(const std::string& market) const;

 private:
  struct Pair {
    std::string symbol1;
    std::string symbol2;
    std::int64_t since = 0;            // the newest last trade shown, in seconds since 1970
    net::Clock::SteadyPoint readAt{};  // when it was last read
    double minLotSize = 0;             // the least amount of an order
  };

  // Reads the pairs CEX.IO lists again once an hour: new ones join, delisted ones go.
  net::Status List(bool first);
  // Reads one pair's archive into this pass's reading.
  net::Status Read(const std::string& market);
  void Refill();
  cexio::Orders TakeReading();

  cexio::Client& client_;
  net::Clock& clock_;
  std::map<std::string, Pair> pairs_;             // by market name, only the pairs CEX.IO lists
  std::vector<std::string> turn_;                 // the market names in CEX.IO's order
  std::size_t next_ = 0;                          // where the turn goes on
  std::map<std::string, cexio::Orders> reading_;  // this pass's replies, by market
  std::set<std::string> lastRead_;
  double allowance_ = 0;  // requests the pace allows now; below zero after a forced read
  net::Clock::SteadyPoint refilledAt_{};
  net::Clock::SteadyPoint listedAt_{};
  std::optional<net::Error> error_;
};

}  // namespace model
