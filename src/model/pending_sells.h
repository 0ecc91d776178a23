// Sell orders that the loop owes for fills but could not place.
//
// A request without an answer (no reply, a time limit, a 5xx, a reply cut off) may still have
// reached the exchange, so before trying again the loop looks at what appeared on the exchange
// since the attempt: a matching new open sell order, or a matching execution of an order that was
// not open before the attempt, settles the debt without a second order. Only when both the open
// orders and the fills were compared since the attempt and neither shows the order is it placed
// again, so a fill is never sold twice. An order the loop placed itself, or one that settled a
// debt already, never settles another.
//
// A refusal (the exchange answered with an error) means the order was not placed: it is tried
// again at the next pass, then after pauses that double with each refusal up to an hour, since
// balances settle and limits lift. The first refusal of a sell is notified, later ones at most
// once an hour; every one goes to the log.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "model/poll_part.h"
#include "model/poll_report.h"
#include "net/clock.h"

namespace model {

class PendingSells {
 public:
  using Time = net::Clock::SteadyPoint;

  // Places a sell order; when that fails, reports the error and keeps the order to try again.
  // `openNow` is the open-order snapshot that the pass compared last; `now` is when the pass
  // began.
  void Place(PollPart& part, PollReporter& report, const std::string& market, double quantity,
             double price, const std::vector<PolledOrder>& openNow, Time now);
  // Compares the orders that appeared in the open list with the orders owed.
  void SeeOpened(const std::vector<PolledOrder>& opened);
  // Compares the new fills with the orders owed.
  void SeeFills(const std::vector<PolledFill>& fills);
  // Tries again each owed order that is due: after a refusal once its pause is over, after an
  // unknown outcome once the compares since the attempt did not find it.
  void Retry(PollPart& part, PollReporter& report, const std::vector<PolledOrder>& openNow,
             Time now);
  // Writes each order still owed to the log, for the user to place by hand after a stop.
  void LogOwed() const;

  std::size_t Count() const { return owed_.size(); }

 private:
  struct Owed {
    std::string market;
    double quantity = 0;
    double price = 0;
    // Unknown outcome of the last try: what to look for on the exchange.
    std::set<std::string> openBefore;  // orders open when it was last tried: not this one
    bool openCompared = false;         // new open orders were compared since the last try
    bool fillsCompared = false;        // new fills were compared since the last try
    // Refusals: the last try was refused, how often in a row, when to try again, and when the
    // user was last told.
    bool refused = false;
    int refusals = 0;
    Time due{};
    bool told = false;
    Time toldAt{};
  };

  void Attempt(PollPart& part, PollReporter& report, Owed owed,
               const std::vector<PolledOrder>& openNow, Time now);
  void Refused(PollReporter& report, Owed& owed, const net::Error& error, Time now);
  bool Settle(const Owed& owed, const std::string& orderId);

  std::vector<Owed> owed_;
  // Orders that cannot settle a debt: the loop's own, and those that settled one already.
  std::set<std::string> claimed_;
};

}  // namespace model
