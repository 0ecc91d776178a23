/*
 * Turns the sell loop's events into lines on the output, lines in the log and notices through the
 * notifier. The level gates notices alone, so output and log get their lines at every level. Level
 * 0 silences errors, while start and new-sell notices need a level other than 0 and 1. Output is
 * flushed after each line, so it shows at once.
 */
#include "model/gdax/sell_report.h"

#include "net/log.h"

namespace model {

gdax::GdaxOrder GdaxSellOrder(const SellOrder& sell) {
  gdax::GdaxOrder order;
  order.Type = "limit";
  order.Side = "sell";
  order.ProductId = sell.market;
  order.Size = sell.quantity;
  order.Price = sell.price;
  return order;
}

void GdaxSellReport::Listening(std::string_view url) {
  const std::string text = "Listening to " + std::string(url) + "...";
  out_ << text << '\n';
  out_.flush();
  if (level_ != 0 && level_ != 1) (void)notifier_.Send("GDAX - INFO", text);
}

void GdaxSellReport::Say(std::string_view line) {
  out_ << line << '\n';
  out_.flush();
}

void GdaxSellReport::UserMessage(std::string_view raw, bool worthNotice, const std::string& title) {
  out_ << raw << '\n';
  out_.flush();
  if (!hasUserKey_ || !worthNotice) return;
  // Logged directly, since Error() would answer a failed notice with another through the same
  // notifier.
  if (auto sent = notifier_.Send(title, raw); !sent) net::Log(sent.error().message);
}

void GdaxSellReport::NewSell(const SellOrder& sell) {
  // An order that cannot be encoded is skipped without a word; the report has no say in whether it
  // is placed.
  if (auto json = gdax::EncodeOrder(GdaxSellOrder(sell)); json) net::Log(*json);
}

void GdaxSellReport::NewSellSent(const SellOrder& sell) {
  if (level_ == 0 || level_ == 1) return;
  if (auto json = gdax::EncodeOrder(GdaxSellOrder(sell)); json) {
    (void)notifier_.Send("GDAX - New Sell", *json);
  }
}

void GdaxSellReport::Error(const net::Error& error) {
  net::Log(error.message);
  if (level_ != 0) (void)notifier_.Send("GDAX - ERROR", error.message);
}

void GdaxSellReport::LogError(const net::Error& error) {
  net::Log(error.message);
}

void GdaxSellReport::Resumed(const std::string& text) {
  net::Log(text);
  if (level_ != 0) (void)notifier_.Send("GDAX - INFO", text);
}

void GdaxSellReport::FoundStanding(const SellOrder& sell, const std::string& orderId) {
  net::Log("GDAX sell order " + orderId + " of " + sell.market +
           " stands after all; it is not placed again");
}

void GdaxSellReport::StillOwed(const SellOrder& sell) {
  auto json = gdax::EncodeOrder(GdaxSellOrder(sell));
  // Without JSON the market's name stands in, so the debt still leaves a trace.
  net::Log("GDAX sell order still owed, not placed: " + json.value_or(sell.market));
}

void GdaxSellReport::Log(std::string_view text) {
  net::Log(text);
}

}  // namespace model
