#include "model/sell/poll_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "net/json_writer.h"
#include "net/log.h"
#include "notify/levels.h"

namespace model {

namespace {

// The quantity in a fill title, as printf's %f writes it.
std::string SixDecimals(double amount) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%.6f", amount);
  if (length < 0) return {};
  return std::string(text, std::min(sizeof text - 1, static_cast<std::size_t>(length)));
}

// "sell btceur 0.5 at 7350", for the log.
std::string Describe(const SellOrder& sell) {
  return "sell " + sell.market + " " + net::json::FormatNumber(sell.quantity) + " at " +
         net::json::FormatNumber(sell.price);
}

}  // namespace

std::string_view SideWord(OrderSide side) {
  switch (side) {
    case OrderSide::Buy:
      return "Buy";
    case OrderSide::Sell:
      return "Sell";
    default:
      return "";
  }
}

PollReporter::PollReporter(std::string name, std::int64_t level, std::ostream& out,
                           Notifier& notifier)
    : name_(std::move(name)), level_(level), out_(out), notifier_(notifier) {}

void PollReporter::Started() {
  const std::string text = "Listening to " + name_ + "...";
  Write(text + "\n");
  // Level 2 and above: the start counts with the filled orders.
  if (notify::CanSend(level_, notify::Filled)) {
    static_cast<void>(notifier_.Send(name_ + " - INFO", text));
  }
}

void PollReporter::Opened(const PolledOrder& order) {
  if (!order.json) return Error(order.json.error());
  Line("[OPEN.....] ", *order.json);
  if (order.side == OrderSide::None) return;
  // At level 2 the user still hears of sell orders, which are mostly the loop's own.
  if (notify::CanSend(level_, notify::OpenedOrCancelled) ||
      (level_ == 2 && order.side == OrderSide::Sell)) {
    Notify(name_ + " - Open " + std::string(SideWord(order.side)), *order.json);
  }
}

void PollReporter::Cancelled(const PolledOrder& order) {
  if (!order.json) return Error(order.json.error());
  Line("[CANCELLED] ", *order.json);
  if (order.side == OrderSide::None) return;
  if (notify::CanSend(level_, notify::OpenedOrCancelled)) {
    Notify(name_ + " - Done " + std::string(SideWord(order.side)) + " (Reason: Cancelled)",
           *order.json);
  }
}

void PollReporter::Filled(const PolledFill& fill, bool needsSide) {
  if (!fill.json) return Error(fill.json.error());
  Line("[FILLED...] ", *fill.json);
  if (needsSide && fill.side == OrderSide::None) return;
  if (notify::CanSend(level_, notify::Filled)) {
    Notify(name_ + " - Done " + std::string(SideWord(fill.side)) + " (Reason: Filled " +
               SixDecimals(fill.amount) + " qty)",
           *fill.json);
  }
}

void PollReporter::Error(const net::Error& error) {
  net::Log(error.message);
  if (notify::CanSend(level_, notify::Error)) {
    // A lost error notice cannot be reported anywhere better than the log line above.
    static_cast<void>(notifier_.Send(name_ + " - ERROR", error.message));
  }
}

void PollReporter::LogError(const net::Error& error) {
  net::Log(error.message);
}

void PollReporter::Resumed(const std::string& text) {
  net::Log(text);
  if (notify::CanSend(level_, notify::Error)) Notify(name_ + " - INFO", text);
}

void PollReporter::FoundStanding(const SellOrder& sell, const std::string& orderId) {
  static_cast<void>(orderId);
  net::Log(Describe(sell) + ": found on the exchange, not placed again");
}

void PollReporter::StillOwed(const SellOrder& sell) {
  net::Log(Describe(sell) + ": not placed");
}

void PollReporter::Line(std::string_view tag, std::string_view json) {
  // One write and a flush per line, so a line is never left half-printed.
  std::string line;
  line.reserve(tag.size() + json.size() + 1);
  line.append(tag).append(json).push_back('\n');
  Write(line);
}

void PollReporter::Write(const std::string& line) {
  out_ << line << std::flush;
  if (out_) return;
  // The reader of the output has gone (a closed pipe): the event goes to the log instead, and the
  // next line tries the output again.
  out_.clear();
  net::Log("output: cannot write: " + line.substr(0, line.size() - 1));
}

void PollReporter::Notify(const std::string& title, std::string_view message) {
  if (auto sent = notifier_.Send(title, message); !sent) net::Log(sent.error().message);
}

}  // namespace model
