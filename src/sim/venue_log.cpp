#include "sim/venue_log.h"

#include <cstdio>
#include <ctime>

namespace sim {

std::string FormatFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string SideName(Side side) {
  return side == Side::buy ? "buy" : "sell";
}

std::string StatusName(Status status) {
  switch (status) {
    case Status::open:
      return "open";
    case Status::filled:
      return "filled";
    case Status::cancelled:
      return "cancelled";
  }
  return "unknown";
}

std::string FormatTime(Time time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms.count() % 1000));
  return text;
}

void LogVenueEvents(Venue& venue, EventLog& log) {
  venue.OnEvent([&venue, &log](const Event& event) {
    const Order& order = event.order;
    const MarketTerms* terms = venue.FindMarket(order.market);
    const int priceDecimals = terms ? terms->priceDecimals : 8;
    const int amountDecimals = terms ? terms->amountDecimals : 8;
    Fields fields = {{"id", std::to_string(order.id)},
                     {"market", order.market},
                     {"side", SideName(order.side)},
                     {"price", FormatFixed(order.price, priceDecimals)}};
    switch (event.kind) {
      case Event::Kind::received:
        return;  // "placed" follows at once
      case Event::Kind::open:
        fields.emplace_back("amount", FormatFixed(order.amount, amountDecimals));
        return log.Write(venue.Exchange(), "placed", fields);
      case Event::Kind::match:
        if (!event.fill) return;
        fields.emplace_back("amount", FormatFixed(event.fill->amount, amountDecimals));
        fields.emplace_back("fee", FormatFixed(event.fill->fee, 8));
        fields.emplace_back("trade", std::to_string(event.fill->id));
        fields.emplace_back("filled", order.status == Status::filled ? "all" : "part");
        return log.Write(venue.Exchange(), "fill", fields);
      case Event::Kind::done:
        if (!event.cancelled) return;  // the last "fill" said "all"
        fields.emplace_back("left", FormatFixed(order.Remaining(), amountDecimals));
        return log.Write(venue.Exchange(), "cancelled", fields);
    }
  });
}

}  // namespace sim
