#include "sim/cexio/replies.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "net/json_writer.h"
#include "sim/venue_log.h"

namespace sim::cexio {

namespace {

// Every value written here is a text or a finite number, so Take() cannot fail.
std::string Done(net::json::Writer& writer) {
  auto json = writer.Take();
  return json ? std::move(*json) : std::string("null");
}

void Entries(net::json::Writer& writer, const std::vector<Level>& levels) {
  writer.BeginArray();
  for (const Level& level : levels) {
    writer.BeginArray().Number(level.price).Number(level.amount).EndArray();
  }
  writer.EndArray();
}

std::string Seconds(Time time) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

}  // namespace

std::string ErrorReply(std::string_view text) {
  net::json::Writer writer;
  writer.BeginObject().Key("error").String(text).EndObject();
  return Done(writer);
}

std::string Shortest(double value) {
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

std::string Trimmed(double value, int decimals) {
  std::string text = FormatFixed(value, decimals);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string Millis(Time time) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

std::string LimitsReply(const std::vector<PairLimits>& pairs) {
  net::json::Writer writer;
  writer.BeginObject().Key("e").String("currency_limits").Key("ok").String("ok");
  writer.Key("data").BeginObject().Key("pairs").BeginArray();
  for (const PairLimits& pair : pairs) {
    writer.BeginObject()
        .Key("symbol1")
        .String(pair.terms.base)
        .Key("symbol2")
        .String(pair.terms.quote)
        .Key("pricePrecision")
        .Integer(pair.terms.priceDecimals)
        .Key("minLotSize")
        .Number(pair.terms.minAmount)
        .Key("minLotSizeS2")
        .Number(pair.minLotSizeS2)
        .Key("maxLotSize")
        .Number(pair.maxLotSize)
        .Key("minPrice")
        .String(Shortest(pair.minPrice))
        .Key("maxPrice")
        .String(Shortest(pair.maxPrice))
        .EndObject();
  }
  writer.EndArray().EndObject().EndObject();
  return Done(writer);
}

std::string TickerReply(const Ticker& ticker, int priceDecimals) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("timestamp")
      .String(Seconds(ticker.time))
      .Key("low")
      .String(Trimmed(ticker.low, priceDecimals))
      .Key("high")
      .String(Trimmed(ticker.high, priceDecimals))
      .Key("last")
      .String(Trimmed(ticker.last, priceDecimals))
      .Key("volume")
      .String(FormatFixed(ticker.volume, 8))
      // Thirty days of a volume like today's, give or take.
      .Key("volume30d")
      .String(FormatFixed(ticker.volume * 27.5, 8))
      .Key("bid")
      .Number(std::stod(FormatFixed(ticker.bid, priceDecimals)))
      .Key("ask")
      .Number(std::stod(FormatFixed(ticker.ask, priceDecimals)))
      .EndObject();
  return Done(writer);
}

std::string BookReply(const MarketTerms& terms, const std::vector<Level>& bids,
                      const std::vector<Level>& asks, std::uint64_t id, Time time) {
  double sellTotal = 0;
  for (const Level& level : asks) sellTotal += level.amount;
  double buyTotal = 0;
  for (const Level& level : bids) buyTotal += level.amount * level.price;
  net::json::Writer writer;
  writer.BeginObject().Key("timestamp").Integer(std::stoll(Seconds(time)));
  writer.Key("bids");
  Entries(writer, bids);
  writer.Key("asks");
  Entries(writer, asks);
  writer.Key("pair")
      .String(terms.base + ":" + terms.quote)
      .Key("id")
      .Integer(static_cast<std::int64_t>(id))
      .Key("sell_total")
      .String(FormatFixed(sellTotal, CurrencyDecimals(terms.base)))
      .Key("buy_total")
      .String(FormatFixed(buyTotal, CurrencyDecimals(terms.quote)))
      .EndObject();
  return Done(writer);
}

std::string PlacedReply(const std::string& id, const Order& order) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("complete")
      .Bool(order.status == Status::filled)
      .Key("id")
      .String(id)
      .Key("time")
      .Integer(std::stoll(Millis(order.created)))
      .Key("pending")
      .String(FormatFixed(order.Remaining(), 8))
      .Key("amount")
      .String(FormatFixed(order.amount, 8))
      .Key("type")
      .String(order.side == Side::buy ? "buy" : "sell")
      .Key("price")
      .String(Shortest(order.price))
      .EndObject();
  return Done(writer);
}

std::string OpenOrderJson(const std::string& id, const Order& order, const MarketTerms& terms) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("id")
      .String(id)
      .Key("time")
      .String(Millis(order.created))
      .Key("type")
      .String(order.side == Side::buy ? "buy" : "sell")
      .Key("price")
      .String(Shortest(order.price))
      .Key("amount")
      .String(FormatFixed(order.amount, 8))
      .Key("pending")
      .String(FormatFixed(order.Remaining(), 8))
      .Key("symbol1")
      .String(terms.base)
      .Key("symbol2")
      .String(terms.quote)
      .EndObject();
  return Done(writer);
}

std::string ArchivedOrderJson(const std::string& id, const Order& order, const MarketTerms& terms,
                              const std::vector<Fill>& fills, double feeRate) {
  const std::string& s1 = terms.base;
  const std::string& s2 = terms.quote;
  const int quoteDecimals = CurrencyDecimals(s2);
  double total = 0;
  const Fill* last = nullptr;
  for (const Fill& fill : fills) {
    total += fill.price * fill.amount;
    if (last == nullptr || fill.id > last->id) last = &fill;
  }
  const char* status = order.status == Status::filled ? "d" : order.filled > 0 ? "cd" : "c";
  const std::string feePercent = Shortest(feeRate * 100);
  net::json::Writer writer;
  writer.BeginObject()
      .Key("id")
      .String(id)
      .Key("type")
      .String(order.side == Side::buy ? "buy" : "sell")
      .Key("time")
      .String(FormatTime(order.created))
      .Key("lastTxTime")
      .String(FormatTime(last != nullptr ? last->time : order.done))
      .Key("lastTx")
      .String(last != nullptr ? std::to_string(last->id) : id)
      .Key("pos")
      .Null()
      .Key("status")
      .String(status)
      .Key("symbol1")
      .String(s1)
      .Key("symbol2")
      .String(s2)
      .Key("amount")
      .String(FormatFixed(order.amount, 8))
      .Key("price")
      .String(Shortest(order.price))
      .Key("fa:" + s2)
      .String(FormatFixed(order.fees, quoteDecimals))
      .Key("ta:" + s2)
      .String(FormatFixed(total, quoteDecimals))
      .Key("remains")
      .String(FormatFixed(order.Remaining(), 8))
      .Key("a:" + s1 + ":cds")
      .String(FormatFixed(order.filled, 8))
      .Key("a:" + s2 + ":cds")
      .String(FormatFixed(total, quoteDecimals))
      .Key("f:" + s2 + ":cds")
      .String(FormatFixed(order.fees, quoteDecimals))
      .Key("tradingFeeMaker")
      .String(feePercent)
      .Key("tradingFeeTaker")
      .String(feePercent)
      .Key("orderId")
      .String(id)
      .EndObject();
  return Done(writer);
}

std::string List(const std::vector<std::string>& items) {
  net::json::Writer writer;
  writer.BeginArray();
  for (const std::string& item : items) writer.Raw(item);
  writer.EndArray();
  return Done(writer);
}

std::string BalanceReply(const std::vector<std::pair<std::string, Balance>>& balances,
                         std::string_view userName, Time now) {
  net::json::Writer writer;
  writer.BeginObject().Key("timestamp").String(Seconds(now)).Key("username").String(userName);
  for (const auto& [currency, balance] : balances) {
    const int decimals = CurrencyDecimals(currency);
    writer.Key(currency)
        .BeginObject()
        .Key("available")
        .String(FormatFixed(balance.available, decimals))
        .Key("orders")
        .String(FormatFixed(balance.held, decimals))
        .EndObject();
  }
  writer.EndObject();
  return Done(writer);
}

}  // namespace sim::cexio
