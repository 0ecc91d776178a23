// What a polling sell loop needs from one exchange: the exchange's own part. The machinery (the
// tick, the kept snapshots, the event lines, the notices) is written once in poll_loop.h and
// poll_sell.h, and the sells owed in owed_sells.h; an exchange adds only this: what to
// fetch, how to tell opened, cancelled and filled orders apart, and how to place a sell order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/currency.h"
#include "model/order.h"
#include "model/sell/own_orders.h"
#include "model/sell/retry_pauses.h"
#include "model/sell/sell_order.h"
#include "net/clock.h"
#include "net/interrupt.h"
#include "net/result.h"

namespace model {

class PollReporter;

// The pauses after an order request that the exchange refused, in a polling loop: the first
// retry comes at the next pass, then after two minutes, doubling.
inline constexpr RetryPauses kPollRefusalPauses{std::chrono::minutes(0), std::chrono::minutes(2)};

// One open order of the user, as the loop compares two snapshots.
struct PolledOrder {
  std::string id;  // the exchange's order identifier; snapshots are matched by it alone
  OrderSide side = OrderSide::None;  // None when the order is neither a buy nor a sell
  std::string market;
  double amount = 0;              // what is left of the order
  double price = 0;               // its exact limit price
  net::Result<std::string> json;  // the exchange's record as printed and notified
};

// One execution in the user's history: a part of an order, or a whole order where the exchange
// reports only those.
struct PolledFill {
  std::string key;      // identity of this execution; a key seen before is never acted on again
  std::string orderId;  // the order it belongs to
  OrderSide side = OrderSide::None;
  std::string market;
  double amount = 0;  // the quantity executed, which the sell order answers
  double price = 0;   // the buy price that the sell price is made from
  net::Result<std::string> json;
};

class PollPart {
 public:
  virtual ~PollPart() = default;

  // The exchange's name as the start line and the notice titles show it.
  virtual std::string_view DisplayName() const = 0;
  // The credentials to ask the user for, in order ("API key", ...).
  virtual std::vector<std::string> CredentialNames() const = 0;
  // Takes the answers to CredentialNames(), in the same order, before any request.
  virtual void SetCredentials(const std::vector<std::string>& answers) = 0;

  // The user's open orders of all markets, in the exchange's order.
  virtual net::Result<std::vector<PolledOrder>> FetchOpen() = 0;
  // For each order that left the open list, whether it was executed (then its fill is reported
  // by the fills) rather than cancelled; called once a pass, also with no order.
  virtual net::Result<std::vector<bool>> WereExecuted(const std::vector<PolledOrder>& gone) = 0;
  // The executions of the user's history, in the exchange's order; deposits and other entries
  // that belong to no order are left out.
  virtual net::Result<std::vector<PolledFill>> FetchFills() = 0;
  // A failure that cut the last FetchFills short while what it read still stands (the rest is
  // read at a later pass); taken once. None by default.
  virtual std::optional<net::Error> TakeFetchFailure() { return std::nullopt; }
  // Whether the last FetchFills read every execution of `market` up to its time; an exchange
  // that reads its history a part at a time says which parts it read. Every market by default.
  virtual bool FillsCover(const std::string& market) const {
    static_cast<void>(market);
    return true;
  }
  // Places a limit sell order of `quantity` at `price` in `market`, both sent unchanged, and
  // returns the new order's identifier. An error with `refused` set means the exchange answered
  // and did not place the order; any other error leaves the outcome unknown.
  virtual net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                             double price) = 0;

  // Decimal places of the market's prices.
  virtual int Precision(const std::string& market) = 0;
  // The market's base currency; None when unknown.
  virtual Currency BaseCurrency(const std::string& market) = 0;
  // The smallest sell order the market takes, as far as the exchange tells; none by default.
  virtual SellMinimum Minimum(const std::string& market) {
    static_cast<void>(market);
    return {};
  }

  // Whether the buy fills of one pass at one market and price get one sell order together.
  virtual bool MergesFillsAtOnePrice() const = 0;
  // Whether a fill without a known side goes without a fill notice.
  virtual bool FillNoticeNeedsSide() const = 0;

  // Work of the exchange's own after each pass (such as renewing old orders); none by default.
  // Its pauses wait on `clock` and end early when `stop` is asked for; the orders it places go
  // into `own`, the loop's record of its own orders, which it also consults.
  virtual void AfterPass(PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                         OwnOrders& own) {
    static_cast<void>(report);
    static_cast<void>(clock);
    static_cast<void>(stop);
    static_cast<void>(own);
  }
};

}  // namespace model
