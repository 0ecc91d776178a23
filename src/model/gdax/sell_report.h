// How the GDAX sell loop tells the user what happens: the start line and the user's feed
// messages on the output, sell orders and errors in the log, and notices to the phone as far as
// the notification level allows.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "gdax/order.h"
#include "model/sell/poll_report.h"
#include "model/sell/sell_report.h"
#include "net/result.h"

namespace model {

// The order that GDAX is sent for `sell`: a limit sell of its size at its price.
gdax::GdaxOrder GdaxSellOrder(const SellOrder& sell);

class GdaxSellReport final : public SellReport {
 public:
  // `out` and `notifier` must outlive the report. `hasUserKey`: whether the user typed a
  // Pushover user key, without which feed messages are never sent as notices.
  GdaxSellReport(std::int64_t level, std::ostream& out, Notifier& notifier, bool hasUserKey)
      : level_(level), out_(out), notifier_(notifier), hasUserKey_(hasUserKey) {}

  // "Listening to <url>..." and, at levels other than 0 and 1, the same text as a notice.
  void Listening(std::string_view url);
  // One line of the loop's own on the output, such as what the look back at the start found.
  void Say(std::string_view line);
  // The user's message as received, one line; `worthNotice` says whether its kind and the level
  // call for a notice, which then goes out with `title` (a failed send goes to the log).
  void UserMessage(std::string_view raw, bool worthNotice, const std::string& title);
  // The sell order's JSON in the log.
  void NewSell(const SellOrder& sell) override;
  // The same as a notice, at levels other than 0 and 1.
  void NewSellSent(const SellOrder& sell) override;
  // The error's text in the log and, at levels other than 0, as a notice.
  void Error(const net::Error& error) override;
  // The error's text in the log only.
  void LogError(const net::Error& error) override;
  // The text in the log and, at levels other than 0, as a notice titled "GDAX - INFO".
  void Resumed(const std::string& text) override;
  // "GDAX sell order <id> of <product> stands after all; it is not placed again" in the log.
  void FoundStanding(const SellOrder& sell, const std::string& orderId) override;
  // "GDAX sell order still owed, not placed: <the order's JSON>" in the log.
  void StillOwed(const SellOrder& sell) override;
  // A line in the log only.
  void Log(std::string_view text);

  std::int64_t Level() const { return level_; }

 private:
  std::int64_t level_;
  std::ostream& out_;
  Notifier& notifier_;
  bool hasUserKey_;
};

}  // namespace model
