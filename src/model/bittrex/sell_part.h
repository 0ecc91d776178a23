// Bittrex's own part of the polling sell loop: the open orders and the order history of all
// markets, an order that left the open list and shows in the history counted as executed, one
// fill per closed order (what of it was executed), limit sell orders through the REST client, and
// once an hour the renewal of open orders that are 14 days old.
//
// The look back at the start reads the same two lists: the history for the buys executed in the
// window (each closed order one fill, as the passes take it, at its "Closed" time where Bittrex
// gives one, else its "TimeStamp") and for the sells executed in it (placed, for the look, at
// their "TimeStamp": the history keeps no opening time), and the open list for the sells standing
// (at their "Opened"). Bittrex's history of version 1.1 reaches back 30 days at most: a window
// that goes further is told of in the log.
//
// A renewal cancels the order, waits five seconds, and reads the cancelled order: what the cancel
// left of it is placed again at its limit (a trade just before the cancel makes that less than
// the look at its age showed). A refused cancel places nothing; a cancel without an answer is
// settled by that same read, which shows whether it closed the order. A placing that Bittrex
// refuses is tried again after the pauses of the loop's own refused sells and told at most once
// an hour; one without an answer is placed again only when the next reads show no new order
// that matches it. The orders placed again go into the loop's record of its own orders, so that
// neither the loop's sells nor the renewals take another's order for their own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/exchange.h"
#include "model/sell/poll_part.h"
#include "model/sell/retry_pauses.h"
#include "model/services.h"

namespace bittrex {
class BittrexClient;
}

namespace model {

class Bittrex;

class BittrexSellPart final : public PollPart {
 public:
  // How far back the order history reaches: Bittrex lists no closed order older than this.
  static constexpr std::chrono::days kHistoryReach{30};
  // Open orders this old are renewed.
  static constexpr std::chrono::hours kRenewAge{336};
  // Renewal passes come this long after the previous one ended (strictly more).
  static constexpr std::chrono::minutes kRenewEvery{60};
  // The pause between the cancel of an old order and its placing again.
  static constexpr std::chrono::seconds kRenewPause{5};

  // `adapter` gives the markets and the clients; it and `services` must outlive the part.
  BittrexSellPart(Bittrex& adapter, const Services& services);
  // Writes the renewals still owed to the log.
  ~BittrexSellPart() override;

  std::string_view DisplayName() const override { return "Bittrex"; }
  std::vector<std::string> CredentialNames() const override;
  void SetCredentials(const std::vector<std::string>& answers) override;

  net::Result<std::vector<PolledOrder>> FetchOpen() override;
  net::Result<std::vector<bool>> WereExecuted(const std::vector<PolledOrder>& gone) override;
  net::Result<std::vector<PolledFill>> FetchFills() override;
  net::Result<CatchUpHistory> FetchHistory(net::Clock::TimePoint since) override;
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override;

  int Precision(const std::string& market) override;
  Currency BaseCurrency(const std::string& market) override;
  bool MergesFillsAtOnePrice() const override { return false; }
  bool FillNoticeNeedsSide() const override { return true; }

  // Places again the renewed orders still owed, then, when more than an hour has passed since
  // the last renewal pass, renews the open orders that are 14 days old.
  void AfterPass(PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                 OwnOrders& own) override;

 private:
  using Time = net::Clock::SteadyPoint;

  // An order that was cancelled for its renewal and is owed its placing again.
  struct Renewal {
    std::string cancelled;        // the uuid of the cancelled order
    bool cancelAnswered = false;  // Bittrex answered the cancel; else it may not have been made
    bool lookedOpen = false;      // a look after the cancel found the order still open
    OrderSide side = OrderSide::None;
    std::string market;
    std::optional<double> quantity;  // what the cancel left of it, once read
    double limit = 0;
    std::set<std::string> openBefore;     // open orders when it was last tried: not this one
    std::set<std::string> historyBefore;  // closed orders then
    bool openSeen = false;                // the open orders were read since the last try
    bool historySeen = false;             // the history was read since the last try
    // Refused at the last try: placed again once the pause after the refusals is over.
    bool refused = false;
    int refusals = 0;
    Time due{};
    RepeatNotice notice;  // of its refusals and of failed reads of the cancelled order
  };

  // Renews the open orders that are old enough; false when the stop ended the pass.
  bool renewOld(PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                OwnOrders& own);
  // Reads what the cancel left of the order and places that again.
  // The order placed again is the loop's own, in `own`.
  void settle(PollReporter& report, Renewal renewal, Time now, OwnOrders& own);
  void place(PollReporter& report, Renewal renewal, Time now, OwnOrders& own);
  // "renew buy BTC-LTC 1.5 at 0.0123", for the log.
  static std::string Describe(const Renewal& renewal);
  void retryOwed(PollReporter& report, Time now, OwnOrders& own);
  // Whether the renewal of order `uuid` is under way.
  bool Owed(const std::string& uuid) const;
  // Whether an order that matches the renewal appeared since it was tried, and is no other order
  // of the loop's own; it becomes the loop's own.
  bool appeared(const Renewal& renewal, OwnOrders& own);

  // An order as read last, with the side its type gives.
  struct Listed {
    std::string uuid;
    OrderSide side = OrderSide::None;
    std::string market;
    double quantity = 0;
    double limit = 0;
  };

  Bittrex& adapter_;
  const Services& services_;
  std::unique_ptr<bittrex::BittrexClient> client_;
  std::vector<Listed> open_;     // the open orders as read last
  std::vector<Listed> history_;  // the order history as read last
  std::chrono::system_clock::time_point renewedAt_{};
  std::vector<Renewal> owed_;
};

}  // namespace model
