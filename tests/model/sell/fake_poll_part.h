// A polling exchange in memory for the sell-loop machinery: open orders, a history of fills,
// faults on demand, and sell orders that land on it (or not) as a script says.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/sell/poll_part.h"
#include "model/sell/poll_report.h"

namespace fake {

// The JSON text is made from `id` before `id` is moved into the result; the other way round it
// would be built from a moved-from string. Order("1", ...) carries {"id":"1"}, the text that a
// test then finds in the reported line. The id is not escaped, so it must hold no quote or
// backslash.
inline model::PolledOrder Order(std::string id, model::OrderSide side, std::string market,
                                double amount, double price) {
  std::string json = std::string("{\"id\":\"").append(id).append("\"}");
  return {std::move(id), side, std::move(market), amount, price, std::move(json)};
}

// The JSON names the fill by `key`, not by `orderId`. Fills of one order share the order id and
// need keys of their own, since a key seen before marks a fill as known.
inline model::PolledFill Fill(std::string key, std::string orderId, model::OrderSide side,
                              std::string market, double amount, double price) {
  std::string json = std::string("{\"id\":\"").append(key).append("\"}");
  return {std::move(key), std::move(orderId), side, std::move(market), amount,
          price,          std::move(json)};
}

// Equality compares the doubles exactly, so an expected price must be the very double that the
// loop computes, not one close to it.
struct SentSell {
  std::string market;
  double quantity;
  double price;
  bool operator==(const SentSell&) const = default;
};

enum class Outcome {
  Placed,           // the order stands on the exchange
  Refused,          // the exchange said no
  Lost,             // the order stands, but the answer never came
  Unanswered,       // the request never reached the exchange, and no answer came
  LostAndExecuted,  // the order was executed at once, and the answer never came
};

// Tests write these fields directly between passes. Apart from PlaceSell, nothing here moves an
// order from `open` to `executed` or adds its fill, so a test that fills an order must make each
// of those changes itself.
class Exchange final : public model::PollPart {
 public:
  std::vector<model::PolledOrder> open;
  std::vector<model::PolledFill> fills;
  // An order that is gone from `open` and missing here counts as not executed, which the loop
  // reports as cancelled.
  std::set<std::string> executed;  // orders that left the open list by execution
  bool failOpen = false;
  bool failExecuted = false;
  bool failFills = false;
  std::deque<Outcome> outcomes;  // one per sell request; Placed once empty
  std::vector<SentSell> sent;
  bool merges = true;
  std::map<std::string, model::SellMinimum> minimums;  // none for markets not listed
  std::set<std::string> unread;  // markets whose executions FetchFills leaves out for now
  bool needsSide = false;
  std::vector<std::string> credentials;
  // The exchange's own work after each pass, when a test gives one.
  std::function<void(model::PollReporter&, net::Clock&, const net::StopToken&, model::OwnOrders&)>
      afterPass;

  std::string_view DisplayName() const override { return "Fake"; }
  std::vector<std::string> CredentialNames() const override { return {"API key", "API secret"}; }
  void SetCredentials(const std::vector<std::string>& answers) override { credentials = answers; }

  // The caller gets a copy, so a sell placed later in the same pass is not in the list fetched
  // before it.
  net::Result<std::vector<model::PolledOrder>> FetchOpen() override {
    if (failOpen) return net::Fail("open orders: connection refused");
    return open;
  }
  // The answers come in the order of `gone`, one for each order.
  net::Result<std::vector<bool>> WereExecuted(
      const std::vector<model::PolledOrder>& gone) override {
    if (failExecuted) return net::Fail("history: connection refused");
    std::vector<bool> result;
    for (const auto& order : gone) result.push_back(executed.contains(order.id));
    return result;
  }
  net::Result<std::vector<model::PolledFill>> FetchFills() override {
    if (failFills) return net::Fail("history: connection refused");
    return fills;
  }
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override {
    // The request is recorded before its outcome is chosen, so refused and unanswered requests
    // count in `sent` too. Ids follow that count: after a refused first request, the second one
    // gets "S2".
    sent.push_back({market, quantity, price});
    const Outcome outcome = outcomes.empty() ? Outcome::Placed : outcomes.front();
    if (!outcomes.empty()) outcomes.pop_front();
    const std::string id = std::string("S").append(std::to_string(sent.size()));
    switch (outcome) {
      case Outcome::Placed:
        open.push_back(Order(id, model::OrderSide::Sell, market, quantity, price));
        return id;
      case Outcome::Refused:
        return net::Refused("Minimum order size is 5.0 EUR.");
      // The order stands just as a placed one does, but the caller gets an error in place of its
      // id and can learn of the order only from a later FetchOpen.
      case Outcome::Lost:
        open.push_back(Order(id, model::OrderSide::Sell, market, quantity, price));
        return net::Fail("POST api.example: operation timed out");
      case Outcome::Unanswered:
        return net::Fail("POST api.example: HTTP 502");
      // The order never enters `open`; its one trace is a fill, such as key "TS1" for order "S1".
      case Outcome::LostAndExecuted:
        fills.push_back(
            Fill(std::string("T").append(id), id, model::OrderSide::Sell, market, quantity, price));
        return net::Fail("POST api.example: operation timed out");
    }
    // None of the five outcomes gets here, as each case returns.
    return id;
  }

  // The quote currency at the end of the name decides: "btceur" gives 2 decimals, "xrpbtc" 8.
  int Precision(const std::string& market) override { return market.ends_with("eur") ? 2 : 8; }
  // A market outside the table, such as "ltceur", gives None.
  model::Currency BaseCurrency(const std::string& market) override {
    static const std::map<std::string, model::Currency> bases{{"btceur", model::Currency::BTC},
                                                              {"etheur", model::Currency::ETH},
                                                              {"xrpeur", model::Currency::XRP},
                                                              {"xrpbtc", model::Currency::XRP}};
    const auto found = bases.find(market);
    return found == bases.end() ? model::Currency::None : found->second;
  }
  // This only says that a market is unread. FetchFills does not filter by it, so a test must also
  // take the hidden fills out of `fills`.
  bool FillsCover(const std::string& market) const override { return !unread.contains(market); }
  model::SellMinimum Minimum(const std::string& market) override {
    const auto found = minimums.find(market);
    return found == minimums.end() ? model::SellMinimum{} : found->second;
  }
  bool MergesFillsAtOnePrice() const override { return merges; }
  bool FillNoticeNeedsSide() const override { return needsSide; }
  void AfterPass(model::PollReporter& report, net::Clock& clock, const net::StopToken& stop,
                 model::OwnOrders& own) override {
    // Calling an empty std::function throws, and few tests set one.
    if (afterPass) afterPass(report, clock, stop, own);
  }
};

struct Notice {
  std::string title;
  std::string message;
  bool operator==(const Notice&) const = default;
};

class RecordingNotifier final : public model::Notifier {
 public:
  std::vector<Notice> sent;
  bool fail = false;

  net::Status Send(std::string_view title, std::string_view message) override {
    // The notice is kept before the failure is returned, so `sent` lists the attempts, delivered
    // or not.
    sent.push_back({std::string(title), std::string(message)});
    if (fail) return net::Fail("missing argument: Pushover application key");
    return {};
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const auto& notice : sent) titles.push_back(notice.title);
    return titles;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const auto& notice : sent) messages.push_back(notice.message);
    return messages;
  }
};

}  // namespace fake
