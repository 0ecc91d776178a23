#include "model/pending_sells.h"

#include <algorithm>
#include <utility>

#include "net/json_writer.h"
#include "net/log.h"

namespace model {

namespace {

// Exchanges keep amounts to 8 decimals, which may round the sent quantity up by half a unit.
constexpr double kAmountSlack = 1e-8;

bool FitsAmount(double amount, double quantity) {
  return amount <= quantity + kAmountSlack;
}

std::string Describe(const std::string& market, double quantity, double price) {
  return "sell " + market + " " + net::json::FormatNumber(quantity) + " at " +
         net::json::FormatNumber(price);
}

}  // namespace

void PendingSells::Place(PollPart& part, PollReporter& report, const std::string& market,
                         double quantity, double price, const std::vector<PolledOrder>& openNow) {
  Attempt(part, report, Owed{market, quantity, price, {}, false, false}, openNow);
}

void PendingSells::Attempt(PollPart& part, PollReporter& report, Owed owed,
                           const std::vector<PolledOrder>& openNow) {
  auto placed = part.PlaceSell(owed.market, owed.quantity, owed.price);
  if (placed) return;
  report.Error(placed.error());
  owed.openBefore.clear();
  for (const PolledOrder& order : openNow) owed.openBefore.insert(order.id);
  owed.openCompared = owed.fillsCompared = false;
  owed_.push_back(std::move(owed));
}

bool PendingSells::Settle(const Owed& owed, const std::string& orderId) {
  if (!settledBy_.insert(orderId).second) return false;
  net::Log(Describe(owed.market, owed.quantity, owed.price) +
           ": found on the exchange, not placed again");
  return true;
}

void PendingSells::SeeOpened(const std::vector<PolledOrder>& opened) {
  std::erase_if(owed_, [&](Owed& owed) {
    owed.openCompared = true;
    return std::ranges::any_of(opened, [&](const PolledOrder& order) {
      // An open sell keeps its exact limit price; its amount shrinks as it is executed.
      return order.side == OrderSide::Sell && order.market == owed.market &&
             order.price == owed.price && FitsAmount(order.amount, owed.quantity) &&
             !owed.openBefore.contains(order.id) && Settle(owed, order.id);
    });
  });
}

void PendingSells::SeeFills(const std::vector<PolledFill>& fills) {
  std::erase_if(owed_, [&](Owed& owed) {
    owed.fillsCompared = true;
    return std::ranges::any_of(fills, [&](const PolledFill& fill) {
      // A limit sell is executed at its price or better.
      return fill.side == OrderSide::Sell && fill.market == owed.market &&
             fill.price >= owed.price && FitsAmount(fill.amount, owed.quantity) &&
             !owed.openBefore.contains(fill.orderId) && Settle(owed, fill.orderId);
    });
  });
}

void PendingSells::Retry(PollPart& part, PollReporter& report,
                         const std::vector<PolledOrder>& openNow) {
  std::vector<Owed> due;
  std::vector<Owed> waiting;
  for (Owed& owed : owed_) {
    (owed.openCompared && owed.fillsCompared ? due : waiting).push_back(std::move(owed));
  }
  owed_ = std::move(waiting);
  for (Owed& owed : due) Attempt(part, report, std::move(owed), openNow);
}

void PendingSells::LogOwed() const {
  for (const Owed& owed : owed_) {
    net::Log(Describe(owed.market, owed.quantity, owed.price) + ": not placed");
  }
}

}  // namespace model
