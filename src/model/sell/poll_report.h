// How a polling sell loop tells the user what happens: one line per event on the output, errors
// in the log, and notices to the phone as far as the notification level allows. The texts are the
// same for every polling exchange; only the name at the head of the titles differs.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "model/sell/poll_part.h"
#include "model/sell/sell_report.h"
#include "net/result.h"

namespace model {

// Where notices go; Pushover in the program, a recorder in tests.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // Sends one notice; fails when it could not be delivered.
  virtual net::Status Send(std::string_view title, std::string_view message) = 0;
};

class PollReporter final : public SellReport {
 public:
  // `name` heads every title, `out` takes the event lines; both must outlive the reporter.
  PollReporter(std::string name, std::int64_t level, std::ostream& out, Notifier& notifier);

  // One line of the loop's own on the output, such as what a look back at the start found.
  void Say(const std::string& line) { Write(line + "\n"); }
  // "Listening to <name>..." and, at levels other than 0 and 1, the same text as a notice.
  void Started();
  // The "[OPEN.....] " line; a notice at level 3, or at level 2 for a sell order.
  void Opened(const PolledOrder& order);
  // The "[CANCELLED] " line; a notice at level 3.
  void Cancelled(const PolledOrder& order);
  // The "[FILLED...] " line; a notice at levels other than 0 and 1 (and, when `needsSide`, only
  // for a fill with a known side).
  void Filled(const PolledFill& fill, bool needsSide);
  // The error's text in the log and, at levels other than 0, as a notice.
  void Error(const net::Error& error) override;
  // The error's text in the log only, for an error the user was told of recently.
  void LogError(const net::Error& error) override;
  // The text in the log and, at levels other than 0, as a notice titled "<name> - INFO".
  void Resumed(const std::string& text) override;
  // "sell <market> <quantity> at <price>: found on the exchange, not placed again" in the log.
  void FoundStanding(const SellOrder& sell, const std::string& orderId) override;
  // "sell <market> <quantity> at <price>: not placed" in the log.
  void StillOwed(const SellOrder& sell) override;

 private:
  void Line(std::string_view tag, std::string_view json);
  // Writes one whole line to the output; a failed write is reported in the log.
  void Write(const std::string& line);
  // Sends a notice about an event; a failed send goes to the log.
  void Notify(const std::string& title, std::string_view message);

  std::string name_;
  std::int64_t level_;
  std::ostream& out_;
  Notifier& notifier_;
};

// "Buy", "Sell", or "" for no side: the side's word in notice titles.
std::string_view SideWord(OrderSide side);

}  // namespace model
