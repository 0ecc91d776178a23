// GDAX's fill source for the owed-sell engine (model/sell/owed_sells.h): each buy of the user that
// ended (filled, or canceled after filling in part) is looked up over REST, for what it filled,
// and handed to the engine, which answers it with a limit sell of that at the buy price times the
// multiplier, rounded to the market's precision, and keeps, retries and looks for the sells it
// could not place. The buy price is the done message's (a limit order's price); a market order,
// whose done message has none, is priced at what its fills cost over what they bought
// ("executed_value" / "filled_size"). A buy that shows no price either way is reported once and
// left to the user: a sell at price 0 would be refused for ever.
//
// A failed lookup is made again later, at growing intervals, until the buy is answered: without
// the order its size is unknown, and a sell of a guessed size could sell what the user keeps.
// Only an order that GDAX has not known for an hour is given up (and logged), so that what the
// loop keeps never outgrows what GDAX still shows.
//
// Messages sent while the feed was down are lost, so after a reconnection the user's fills since
// the last message seen are read over REST (CatchUp), of the products the loop follows only, page
// by page; a page that cannot be read is read again later, and the look goes on from there. Each
// done buy is answered once, whichever way it became known first: the engine remembers the buy
// orders it answered until no later look at the fills can list them again (Forget), so a loop
// that runs for months holds only its last hour or so.
//
// A look back at the start (CaughtUp) answers fills one by one, of orders that may still be open.
// Such an order is answered again when its done message (or a later look at the fills) shows it
// done, with what its whole fill leaves unsold, and it is kept until then.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gdax/feed_message.h"
#include "model/gdax/sell_report.h"
#include "model/gdax/sell_rest.h"
#include "model/market.h"
#include "model/sell/catch_up.h"
#include "model/sell/owed_sells.h"
#include "model/sell/retry_pauses.h"
#include "net/clock.h"

namespace model {

// The price a buy order's fills are sold from: `told` (a done message's) when above zero, else
// the order's limit price, else for a market order what its fills cost over what they bought;
// none when nothing tells.
std::optional<double> GdaxBuyPrice(double told, const gdax::GdaxOrder& bought);

class GdaxSellOrders {
 public:
  // `retryPeriod` is how long after a failure the first retry (of a lookup, a sell, a look at
  // the fills) is due; each further failure of a lookup or a sell doubles it, up to an hour.
  GdaxSellOrders(GdaxSellRest& rest, GdaxSellReport& report, net::Clock& clock, double multiplier,
                 Markets hold, std::chrono::milliseconds retryPeriod);

  // Answers the user's buy that `done` (a done message, side buy, reason filled or canceled)
  // ended with a sell order for what it filled: nothing for a buy canceled before any fill. A
  // failed lookup of the order is reported and made again by RetryDue(), at growing intervals
  // like a failed sell, until the buy is answered.
  void AnswerDone(const gdax::GdaxMessage& done);
  // Answers each buy that the user's fills of `products` made at `since` or later show as done,
  // unless it was answered already. When a page of fills cannot be read the error is reported,
  // and RetryDue() reads on from that page at the retry period. A look asked for while another
  // is still to finish joins it: the earlier `since`, and the products of both.
  void CatchUp(net::Clock::TimePoint since, const std::vector<std::string>& products);
  // Takes the findings of the look back at the start (catch_up.h): the owed fills are answered,
  // and what each buy order has sold is recorded. `openBuys` are the buy orders still open then,
  // which are answered once more, with what is left, when they are done.
  void CaughtUp(const std::vector<CatchUpFinding>& findings, const std::set<std::string>& openBuys);
  // Tries again each owed order and each failed lookup whose time has come, and a failed look at
  // the fills.
  void RetryDue();
  // Writes each filled buy still to look up, and each order still owed, to the log, for the user
  // to answer by hand after a stop.
  void LogOwed() const;
  // Forgets the buys answered whose fills are more than an hour older than `since`, the earliest
  // time (GDAX's) that a later look at the fills may start from, unless a look from earlier is
  // still to be made; and the sells placed or matched that are more than an hour older than the
  // last attempt of every owed order and than now.
  void Forget(net::Clock::TimePoint since);

  std::size_t Owed() const { return sells_.Owed() + lookups_.size(); }
  // How many answered buys and accounted sells are remembered.
  std::size_t Remembered() const { return sells_.RememberedBuys() + sells_.RememberedClaims(); }

 private:
  // A buy to look up and answer; kept while its lookups fail.
  struct Lookup {
    std::string orderId;
    std::string product;
    bool fromFeed = false;  // a done message told of it; else the fills over REST
    // Of the done message: the buy's price (0 when it had none, a market order's), the size it
    // left unfilled, and whether it was canceled.
    double price = 0;
    double remaining = 0;
    bool canceled = false;
    net::Clock::TimePoint filled;  // GDAX's time of its last fill known
    net::Clock::TimePoint due;     // when it is tried again
    int failures = 0;
    // Since when GDAX has answered that it does not know the order, without a break.
    std::optional<net::Clock::TimePoint> unknownSince;
  };

  // Looks the buy of `lookup` up and answers it; false (reported, and noted in `lookup`) when
  // the lookup failed.
  bool LookUpAndAnswer(Lookup& lookup);
  // Keeps `lookup` for RetryDue() after another failed lookup.
  void LookUpLater(Lookup lookup);
  bool Pending(const std::string& orderId) const;
  // Whether buy order `orderId` was answered with all it filled.
  bool Answered(const std::string& orderId) const;
  // Hands buy order `id` of `product`, which filled `amount` at `price` (all it will fill), last
  // at `filled`, to the engine; an amount of 0 only marks it answered.
  void Answer(const std::string& id, const std::string& product, double price, double amount,
              net::Clock::TimePoint filled);
  // Reads on in the look at the fills and answers what they show; false when a page could not be
  // read.
  bool TryCatchUp();
  // Answers the buys that the fills of one page (newest first) show, made at `since` or later.
  void AnswerPage(const std::vector<gdax::GdaxFill>& fills, net::Clock::TimePoint since);

  GdaxSellRest& rest_;
  GdaxSellReport& report_;
  net::Clock& clock_;
  RetryPauses pauses_;
  OwedSells sells_;
  std::vector<Lookup> lookups_;
  // A look at the fills still to finish.
  struct FillRead {
    net::Clock::TimePoint since;
    std::vector<std::string> products;  // still to read, the one being read first
    std::string after;                  // the cursor of its next page; empty for its newest
    std::set<std::string> looked;       // buys looked up in this look, not again
  };
  std::optional<FillRead> read_;
  // Buy orders the look back answered in part, open then: answered again once done.
  std::set<std::string> partlyAnswered_;
  net::Clock::TimePoint catchUpDue_{};  // when it is tried again
};

}  // namespace model
