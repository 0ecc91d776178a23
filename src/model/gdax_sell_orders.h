// The sell orders of the GDAX feed loop: for each filled buy of the user, look the order up and
// place a limit sell at the buy price times the multiplier, rounded to the market's precision.
//
// A sell order goes out at most once per attempt (the request is never repeated by any layer).
// When placing fails the order stays owed and is tried again later, at growing intervals. Unless
// GDAX refused it (then it certainly does not stand), the failed request may still have reached
// GDAX, so before the next attempt the user's recent sell orders of the market are looked at: a
// sell of the same size and price made since the attempt, and not already accounted for, settles
// the debt without a second order.
//
// Messages sent while the feed was down are lost, so after a reconnection the user's fills since
// the last message seen are read over REST (CatchUp). Each filled buy is answered once, whichever
// way it became known first: a buy answered from the feed is not answered again from REST, and
// the other way round.
//
// What is remembered to keep these promises is forgotten once nothing can meet it again
// (Forget), so a loop that runs for months holds only its last hour or so: a buy whose fills are
// older than any later look at the fills can reach, and a sell made long before any owed order
// was last tried.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gdax/feed_message.h"
#include "gdax/order.h"
#include "model/gdax_sell_report.h"
#include "model/gdax_sell_rest.h"
#include "model/market.h"
#include "net/clock.h"

namespace model {

class GdaxSellOrders {
 public:
  // How long after a failed attempt the first retry is due; each further failure doubles it,
  // up to an hour.
  GdaxSellOrders(GdaxSellRest& rest, GdaxSellReport& report, net::Clock& clock, double multiplier,
                 Markets hold, std::chrono::milliseconds retryPeriod);

  // Answers the user's filled buy `fill` (a done message with reason filled, side buy) with a
  // sell order. A failed lookup of the order is reported and made again by RetryDue(), at
  // growing intervals like a failed sell, until the buy is answered.
  void AnswerFill(const gdax::GdaxMessage& fill);
  // Answers each buy that the user's fills made at `since` or later show as filled, unless it
  // was answered already. When the fills cannot be read the error is reported and the look is
  // made again by RetryDue() (from the earliest `since` asked for), at the retry period.
  void CatchUp(net::Clock::TimePoint since);
  // Tries again each owed order and each failed lookup whose time has come, and a failed look at
  // the fills.
  void RetryDue();
  // Writes each order still owed, and each filled buy still to look up, to the log, for the user
  // to answer by hand after a stop.
  void LogOwed() const;
  // Forgets the buys answered whose fills are more than an hour older than `since`, the earliest
  // time (GDAX's) that a later look at the fills may start from, unless a look from earlier is
  // still to be made; and the sells placed or matched that are more than an hour older than the
  // last attempt of every owed order and than now.
  void Forget(net::Clock::TimePoint since);

  std::size_t Owed() const { return owed_.size() + lookups_.size(); }
  // How many answered buys and accounted sells are remembered.
  std::size_t Remembered() const { return answered_.size() + accounted_.size(); }

 private:
  struct Debt {
    gdax::GdaxOrder order;
    net::Clock::TimePoint attempted;  // when it was last sent
    net::Clock::TimePoint due;        // when it is tried again
    std::chrono::milliseconds wait;   // the wait after the next failure
    bool refused = false;             // GDAX refused the last attempt: it does not stand
  };

  // A filled buy whose order is still to be looked up, because the last lookup failed.
  struct Lookup {
    std::string orderId;
    std::string product;
    std::optional<double> price;     // the buy's price from the feed; unset when found over REST
    net::Clock::TimePoint filled;    // GDAX's time of its last fill known
    net::Clock::TimePoint due;       // when it is tried again
    std::chrono::milliseconds wait;  // the wait after the next failure
  };

  // Looks the buy of `lookup` up and answers it; false (reported) when the lookup failed.
  bool LookUpAndAnswer(const Lookup& lookup);
  // Keeps `lookup` for RetryDue() after a failed lookup.
  void LookUpLater(Lookup lookup);
  // Answers the filled buy `bought` (whose id is `id`, last filled at `filled`) of `product`,
  // bought at `price`, with a sell, unless it was answered already.
  void Answer(const std::string& id, const gdax::GdaxOrder& bought, const std::string& product,
              double price, net::Clock::TimePoint filled);
  // Reads the fills since `catchUpSince_` and answers what they show; false when they could not
  // be read.
  bool TryCatchUp();
  // Sends the order once; true when GDAX took it.
  bool Attempt(Debt& debt);
  // Whether an order sent at the last attempt of `debt` stands on GDAX; an error when the look
  // failed.
  net::Result<bool> FoundOnExchange(const Debt& debt);

  GdaxSellRest& rest_;
  GdaxSellReport& report_;
  net::Clock& clock_;
  double multiplier_;
  Markets hold_;
  std::chrono::milliseconds retryPeriod_;
  std::vector<Debt> owed_;
  std::vector<Lookup> lookups_;
  // Sell orders this loop placed or matched to a debt, by id, with the time they were made.
  std::map<std::string, net::Clock::TimePoint> accounted_;
  // Buy orders answered with a sell, by id, with the time of their last fill.
  std::map<std::string, net::Clock::TimePoint> answered_;
  std::optional<net::Clock::TimePoint> catchUpSince_;  // a look at the fills still to make
  net::Clock::TimePoint catchUpDue_{};                 // when it is tried again
};

}  // namespace model
