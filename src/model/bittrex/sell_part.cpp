#include "model/bittrex/sell_part.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bittrex/client.h"
#include "bittrex/endpoint.h"
#include "bittrex/time.h"
#include "model/bittrex/adapter.h"
#include "model/market.h"
#include "model/sell/poll_report.h"
#include "net/json_writer.h"
#include "net/log.h"

namespace model {

namespace {

// Bittrex keeps amounts to 8 decimals, which may round a sent quantity up by half a unit.
constexpr double kAmountSlack = 1e-8;

}  // namespace

std::string BittrexSellPart::Describe(const Renewal& renewal) {
  // "renew buy BTC-LTC 1.5 at 0.0123"; before the cancelled order was read, its uuid stands for
  // the quantity.
  const std::string quantity = renewal.quantity ? net::json::FormatNumber(*renewal.quantity)
                                                : "what is left of " + renewal.cancelled;
  return "renew " + std::string(String(renewal.side)) + " " + renewal.market + " " + quantity +
         " at " + net::json::FormatNumber(renewal.limit);
}

BittrexSellPart::BittrexSellPart(Bittrex& adapter, const Services& services)
    : adapter_(adapter), services_(services) {}

BittrexSellPart::~BittrexSellPart() {
  // The loop has ended: the user places by hand what the renewal still owes.
  for (const Renewal& renewal : owed_) {
    net::Log(Describe(renewal) + ": not placed");
  }
}

std::vector<std::string> BittrexSellPart::CredentialNames() const {
  return {"API key", "API secret"};
}

void BittrexSellPart::SetCredentials(const std::vector<std::string>& answers) {
  const auto answer = [&](std::size_t i) {
    return i < answers.size() ? answers[i] : std::string();
  };
  net::Clock& clock = ClockOf(services_);
  client_ = std::make_unique<bittrex::BittrexClient>(services_.endpoints[bittrex::kRestEndpoint],
                                                     answer(0), answer(1), services_.http, clock);
  // The loop starts listening now: the first renewal pass comes an hour later.
  renewedAt_ = clock.Now();
}

net::Result<std::vector<PolledOrder>> BittrexSellPart::FetchOpen() {
  auto open = client_->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  std::vector<PolledOrder> orders;
  open_.clear();
  for (const bittrex::BittrexOrder& order : *open) {
    const OrderSide side = SideOf(order.OrderType);
    orders.push_back(PolledOrder{order.OrderUuid, side, order.Exchange, order.QuantityRemaining,
                                 order.Limit, bittrex::EncodeOrder(order)});
    open_.push_back(Listed{order.OrderUuid, side, order.Exchange, order.Quantity, order.Limit});
  }
  for (Renewal& renewal : owed_) renewal.openSeen = true;
  return orders;
}

net::Result<std::vector<bool>> BittrexSellPart::WereExecuted(const std::vector<PolledOrder>& gone) {
  // An order that left the open list for the history was closed by a trade (or its remains were
  // cancelled); the fills report it. One that is not in the history was cancelled.
  auto history = client_->GetOrderHistory();
  if (!history) return net::Fail(std::move(history.error()));
  std::vector<bool> executed;
  executed.reserve(gone.size());
  for (const PolledOrder& order : gone) executed.push_back(history->indexByUuid(order.id) >= 0);
  return executed;
}

net::Result<std::vector<PolledFill>> BittrexSellPart::FetchFills() {
  auto history = client_->GetOrderHistory();
  if (!history) return net::Fail(std::move(history.error()));
  std::vector<PolledFill> fills;
  history_.clear();
  for (const bittrex::BittrexOrder& order : *history) {
    const OrderSide side = SideOf(order.OrderType);
    // A closed order answers what of it was executed: an order cancelled in part sold only its
    // executed part, and one cancelled before any trade nothing, so it goes without a side.
    const double executed = std::max(0.0, order.Quantity - order.QuantityRemaining);
    fills.push_back(PolledFill{"uuid:" + order.OrderUuid, order.OrderUuid,
                               executed > 0 ? side : OrderSide::None, order.Exchange, executed,
                               order.Limit, bittrex::EncodeOrder(order)});
    history_.push_back(Listed{order.OrderUuid, side, order.Exchange, order.Quantity, order.Limit});
  }
  for (Renewal& renewal : owed_) renewal.historySeen = true;
  return fills;
}

net::Result<CatchUpHistory> BittrexSellPart::FetchHistory(net::Clock::TimePoint since) {
  auto history = client_->GetOrderHistory();
  if (!history) return net::Fail(std::move(history.error()));
  auto open = client_->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  const net::Clock::TimePoint reach = ClockOf(services_).Now() - kHistoryReach;
  // A window of just the reach is within it: the clocks move on while the look is made.
  if (since + std::chrono::minutes(1) < reach) {
    net::Log("Bittrex: the order history reaches back " + std::to_string(kHistoryReach.count()) +
             " days: buys filled before " + bittrex::FormatTime(reach) + " are not looked at");
  }
  CatchUpHistory found;
  for (const bittrex::BittrexOrder& order : *history) {
    const OrderSide side = SideOf(order.OrderType);
    // As the passes take it: an order closed untraded answers nothing and sold nothing.
    const double executed = std::max(0.0, order.Quantity - order.QuantityRemaining);
    if (executed <= 0) continue;
    if (side == OrderSide::Buy) {
      const auto filled = order.Closed ? order.Closed : order.TimeStamp;
      // Without a time it cannot be told to lie in the window.
      if (!filled || *filled < since) continue;
      found.buys.push_back(PastBuy{"uuid:" + order.OrderUuid, order.OrderUuid, "", order.Exchange,
                                   executed, order.Limit, *filled});
    } else if (side == OrderSide::Sell) {
      // A sell without a time is taken as placed now: it may answer any fill, and no fill is
      // sold twice for want of its time.
      const auto placed = order.TimeStamp ? order.TimeStamp : order.Closed;
      if (placed && *placed < since) continue;
      found.sells.push_back(PastSell{order.OrderUuid, order.Exchange, order.Quantity, order.Limit,
                                     false, placed.value_or(ClockOf(services_).Now())});
    }
  }
  for (const bittrex::BittrexOrder& order : *open) {
    if (SideOf(order.OrderType) != OrderSide::Sell) continue;
    const auto placed = order.Opened ? order.Opened : order.TimeStamp;
    if (placed && *placed < since) continue;
    found.sells.push_back(PastSell{order.OrderUuid, order.Exchange, order.Quantity, order.Limit,
                                   false, placed.value_or(ClockOf(services_).Now())});
  }
  return found;
}

net::Result<std::string> BittrexSellPart::PlaceSell(const std::string& market, double quantity,
                                                    double price) {
  return client_->SellLimit(market, quantity, price);
}

int BittrexSellPart::Precision(const std::string& market) {
  return adapter_.GetPrec(Client{}, market);
}

Currency BittrexSellPart::BaseCurrency(const std::string& market) {
  // Read afresh for every held sell; when the list cannot be read the currency is unknown, and
  // the whole quantity is sold.
  return GetCurrency(adapter_.GetMarkets(), market);
}

void BittrexSellPart::AfterPass(PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                                OwnOrders& own) {
  retryOwed(report, clock.Steady(), own);
  if (clock.Now() - renewedAt_ <= kRenewEvery) return;
  if (!renewOld(report, clock, stop, own)) return;
  renewedAt_ = clock.Now();
}

bool BittrexSellPart::renewOld(PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                               OwnOrders& own) {
  const std::vector<Listed> open = open_;
  for (const Listed& order : open) {
    if (order.side == OrderSide::None || Owed(order.uuid)) continue;
    auto detail = client_->GetOrder(order.uuid);
    if (!detail) {
      report.Error(detail.error());
      continue;
    }
    // An order whose opening time cannot be read is left as it stands.
    auto opened = bittrex::ParseTime(detail->Opened);
    if (!opened) {
      report.Error(opened.error());
      continue;
    }
    if (clock.Now() - *opened < kRenewAge) continue;
    // Placed again only once the cancel went through, so the user never holds the order twice.
    // A refused cancel left the order as it was (or it had closed); a cancel without an answer
    // may have been carried out all the same, which the look at the order after the pause tells.
    auto cancel = client_->Cancel(order.uuid);
    if (!cancel) {
      report.Error(cancel.error());
      if (cancel.error().refused) continue;
    }
    const bool waited = clock.WaitUntil(clock.Now() + kRenewPause, stop);
    // What was left of the order is placed again at its limit, also when a stop cut the pause
    // short: a cancelled order is never left unplaced.
    Renewal renewal;
    renewal.cancelled = order.uuid;
    renewal.cancelAnswered = cancel.has_value();
    renewal.side = order.side;
    renewal.market = detail->Exchange;
    renewal.limit = detail->Limit;
    settle(report, std::move(renewal), clock.Steady(), own);
    if (!waited) return false;
  }
  return true;
}

void BittrexSellPart::settle(PollReporter& report, Renewal renewal, Time now, OwnOrders& own) {
  // The quantity comes from the cancelled order itself: a trade between the look at its age and
  // the cancel has made it smaller than the look showed.
  auto cancelled = client_->GetOrder(renewal.cancelled);
  if (!cancelled) {
    // Read again at every pass until it answers; the user hears of it as of a refusal.
    if (renewal.notice.Tell(now)) {
      report.Error(cancelled.error());
    } else {
      report.LogError(cancelled.error());
    }
    owed_.push_back(std::move(renewal));
    return;
  }
  if (cancelled->IsOpen) {
    if (renewal.cancelAnswered || cancelled->CancelInitiated || !renewal.lookedOpen) {
      // The cancel was taken and has not closed the order yet, or an unanswered cancel may still
      // be under way: the next pass looks again.
      renewal.lookedOpen = true;
      owed_.push_back(std::move(renewal));
    } else {
      // Open at two looks after an unanswered cancel: it never reached Bittrex, and the order
      // stands, for a later renewal.
      net::Log(Describe(renewal) + ": not cancelled, left as it is");
    }
    return;
  }
  if (cancelled->QuantityRemaining <= kAmountSlack) {
    net::Log(Describe(renewal) + ": traded in full before its cancel, nothing to place");
    return;
  }
  renewal.quantity = cancelled->QuantityRemaining;
  place(report, std::move(renewal), now, own);
}

void BittrexSellPart::place(PollReporter& report, Renewal renewal, Time now, OwnOrders& own) {
  auto placed = renewal.side == OrderSide::Buy
                    ? client_->BuyLimit(renewal.market, *renewal.quantity, renewal.limit)
                    : client_->SellLimit(renewal.market, *renewal.quantity, renewal.limit);
  if (placed) {
    // Seen later, it is no sign of a lost sell of the loop's, nor of a lost renewal.
    own.Claim(*placed);
    return;
  }
  if (placed.error().refused) {
    // Nothing stands. A refusal for good (below the minimum, the funds held) would come at every
    // try: the tries and the notices are spaced as those of the loop's own refused sells.
    renewal.refused = true;
    renewal.openBefore.clear();
    renewal.historyBefore.clear();
    renewal.due = now + kPollRefusalPauses.After(++renewal.refusals);
    if (renewal.notice.Tell(now)) {
      report.Error(placed.error());
    } else {
      report.LogError(placed.error());
    }
    owed_.push_back(std::move(renewal));
    return;
  }
  report.Error(placed.error());
  // The request may have reached Bittrex all the same; what the next reads show decides.
  renewal.refused = false;
  renewal.openBefore.clear();
  renewal.historyBefore.clear();
  for (const Listed& order : open_) renewal.openBefore.insert(order.uuid);
  for (const Listed& order : history_) renewal.historyBefore.insert(order.uuid);
  renewal.openSeen = renewal.historySeen = false;
  owed_.push_back(std::move(renewal));
}

bool BittrexSellPart::Owed(const std::string& uuid) const {
  return std::ranges::any_of(owed_,
                             [&](const Renewal& renewal) { return renewal.cancelled == uuid; });
}

bool BittrexSellPart::appeared(const Renewal& renewal, OwnOrders& own) {
  const auto matches = [&](const Listed& order, const std::set<std::string>& before) {
    return order.side == renewal.side && order.market == renewal.market &&
           order.limit == renewal.limit && order.quantity <= *renewal.quantity + kAmountSlack &&
           !before.contains(order.uuid) && !own.Claimed(order.uuid);
  };
  for (const std::vector<Listed>* list : {&open_, &history_}) {
    const auto& before = list == &open_ ? renewal.openBefore : renewal.historyBefore;
    for (const Listed& order : *list) {
      if (!matches(order, before)) continue;
      own.Claim(order.uuid);
      net::Log(Describe(renewal) + ": found on the exchange, not placed again");
      return true;
    }
  }
  return false;
}

void BittrexSellPart::retryOwed(PollReporter& report, Time now, OwnOrders& own) {
  std::vector<Renewal> due;
  std::vector<Renewal> waiting;
  std::vector<Renewal> unread;
  for (Renewal& renewal : owed_) {
    if (!renewal.quantity) {
      unread.push_back(std::move(renewal));
    } else if (renewal.refused) {
      // A refused order is not on the exchange: no look, only the pause.
      (renewal.due <= now ? due : waiting).push_back(std::move(renewal));
    } else if (!renewal.openSeen || !renewal.historySeen) {
      waiting.push_back(std::move(renewal));
    } else if (!appeared(renewal, own)) {
      due.push_back(std::move(renewal));
    }
  }
  owed_ = std::move(waiting);
  for (Renewal& renewal : unread) settle(report, std::move(renewal), now, own);
  for (Renewal& renewal : due) place(report, std::move(renewal), now, own);
}

}  // namespace model
