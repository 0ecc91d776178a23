#include "model/gdax_sell_report.h"

#include "net/log.h"

namespace model {

void GdaxSellReport::Listening(std::string_view url) {
  const std::string text = "Listening to " + std::string(url) + "...";
  out_ << text << '\n';
  out_.flush();
  if (level_ != 0 && level_ != 1) (void)notifier_.Send("GDAX - INFO", text);
}

void GdaxSellReport::UserMessage(std::string_view raw, bool worthNotice, const std::string& title) {
  out_ << raw << '\n';
  out_.flush();
  if (!hasUserKey_ || !worthNotice) return;
  if (auto sent = notifier_.Send(title, raw); !sent) net::Log(sent.error().message);
}

void GdaxSellReport::NewSell(std::string_view json) {
  net::Log(json);
}

void GdaxSellReport::NewSellNotice(std::string_view json) {
  if (level_ != 0 && level_ != 1) (void)notifier_.Send("GDAX - New Sell", json);
}

void GdaxSellReport::Error(const net::Error& error) {
  net::Log(error.message);
  if (level_ != 0) (void)notifier_.Send("GDAX - ERROR", error.message);
}

void GdaxSellReport::ErrorNotice(const net::Error& error) {
  if (level_ != 0) (void)notifier_.Send("GDAX - ERROR", error.message);
}

void GdaxSellReport::Log(std::string_view text) {
  net::Log(text);
}

}  // namespace model
