// Sell orders that the loop owes for fills but could not place. A failed request may still have
// reached the exchange (the answer was lost or came too late), so before trying again the loop
// looks at what appeared on the exchange since the attempt: a matching new open sell order, or a
// matching execution of an order that was not open before the attempt, settles the debt without a
// second order. Only when both the open orders and the fills were compared since the attempt and
// neither shows the order is it placed again, so a fill is never sold twice.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/poll_part.h"
#include "model/poll_report.h"

namespace model {

class PendingSells {
 public:
  // Places a sell order; when that fails, reports the error and keeps the order to try again.
  // `openNow` is the open-order snapshot that the pass compared last.
  void Place(PollPart& part, PollReporter& report, const std::string& market, double quantity,
             double price, const std::vector<PolledOrder>& openNow);
  // Compares the orders that appeared in the open list with the orders owed.
  void SeeOpened(const std::vector<PolledOrder>& opened);
  // Compares the new fills with the orders owed.
  void SeeFills(const std::vector<PolledFill>& fills);
  // Tries again each owed order that the compares since its last attempt did not find.
  void Retry(PollPart& part, PollReporter& report, const std::vector<PolledOrder>& openNow);
  // Writes each order still owed to the log, for the user to place by hand after a stop.
  void LogOwed() const;

  std::size_t Count() const { return owed_.size(); }

 private:
  struct Owed {
    std::string market;
    double quantity = 0;
    double price = 0;
    std::set<std::string> openBefore;  // orders open when it was last tried: not this one
    bool openCompared = false;         // new open orders were compared since the last try
    bool fillsCompared = false;        // new fills were compared since the last try
  };

  void Attempt(PollPart& part, PollReporter& report, Owed owed,
               const std::vector<PolledOrder>& openNow);
  bool Settle(const Owed& owed, const std::string& orderId);

  std::vector<Owed> owed_;
  std::set<std::string> settledBy_;  // orders that already settled one debt
};

}  // namespace model
