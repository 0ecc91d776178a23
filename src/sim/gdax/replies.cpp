#include "sim/gdax/replies.h"

#include "net/json_writer.h"
#include "sim/gdax/wire.h"

namespace sim {
namespace {

// Sizes, balances and fees are written with eight places, as GDAX writes them.
constexpr int kSizeDecimals = 8;
constexpr int kFeeDecimals = 16;

std::string Take(net::json::Writer& writer) {
  // Only texts, integers and booleans are written, which cannot fail.
  return writer.Take().value_or("{}");
}

std::string Price(double price, const MarketTerms& market) {
  return GdaxFixed(price, market.priceDecimals);
}

std::string Size(double size) {
  return GdaxFixed(size, kSizeDecimals);
}

std::string SideName(Side side) {
  return side == Side::buy ? "buy" : "sell";
}

// A made-up id for the order of another trader that makes up a book level.
std::string BookOrderId(const MarketTerms& market, double price, std::size_t index) {
  std::uint64_t seed = std::hash<std::string>{}(market.Key());
  seed ^= static_cast<std::uint64_t>(price * 1e8) * 31 + index;
  return GdaxUuid(seed);
}

void WriteSide(net::json::Writer& writer, std::string_view name, const std::vector<Level>& levels,
               const MarketTerms& market, int level) {
  writer.Key(name).BeginArray();
  const std::size_t count = level == 1 ? std::min<std::size_t>(1, levels.size()) : levels.size();
  for (std::size_t i = 0; i < count; ++i) {
    writer.BeginArray().String(Price(levels[i].price, market)).String(Size(levels[i].amount));
    if (level == 3) {
      writer.String(BookOrderId(market, levels[i].price, i));
    } else {
      writer.Integer(static_cast<std::int64_t>(1 + i % 4));
    }
    writer.EndArray();
  }
  writer.EndArray();
}

}  // namespace

double GdaxMaxSize(const MarketTerms& market) {
  return market.base == "BTC" ? 10000 : 100000;
}

std::string GdaxProductJson(const MarketTerms& market) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("id")
      .String(market.Key())
      .Key("base_currency")
      .String(market.base)
      .Key("quote_currency")
      .String(market.quote)
      .Key("base_min_size")
      .String(GdaxFixed(market.minAmount, kSizeDecimals))
      .Key("base_max_size")
      .String(GdaxFixed(GdaxMaxSize(market), kSizeDecimals))
      .Key("base_increment")
      .String(GdaxIncrement(market.amountDecimals))
      .Key("quote_increment")
      .String(GdaxIncrement(market.priceDecimals))
      .Key("display_name")
      .String(market.base + "/" + market.quote)
      .Key("status")
      .String("online")
      .Key("margin_enabled")
      .Bool(false)
      .Key("status_message")
      .Null()
      .Key("post_only")
      .Bool(false)
      .Key("limit_only")
      .Bool(false)
      .Key("cancel_only")
      .Bool(false)
      .EndObject();
  return Take(writer);
}

std::string GdaxTickerJson(const Ticker& ticker, const MarketTerms& market, std::int64_t tradeId) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("trade_id")
      .Integer(tradeId)
      .Key("price")
      .String(Price(ticker.last, market))
      .Key("size")
      .String(Size(ticker.volume / 1440))
      .Key("bid")
      .String(Price(ticker.bid, market))
      .Key("ask")
      .String(Price(ticker.ask, market))
      .Key("volume")
      .String(Size(ticker.volume))
      .Key("time")
      .String(GdaxTimeText(ticker.time))
      .EndObject();
  return Take(writer);
}

std::string GdaxStatsJson(const Ticker& ticker, const MarketTerms& market) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("open")
      .String(Price(ticker.open, market))
      .Key("high")
      .String(Price(ticker.high, market))
      .Key("low")
      .String(Price(ticker.low, market))
      .Key("volume")
      .String(Size(ticker.volume))
      .Key("last")
      .String(Price(ticker.last, market))
      .Key("volume_30day")
      .String(Size(ticker.volume * 30))
      .EndObject();
  return Take(writer);
}

std::string GdaxBookJson(std::int64_t sequence, const std::vector<Level>& bids,
                         const std::vector<Level>& asks, const MarketTerms& market, int level) {
  net::json::Writer writer;
  writer.BeginObject().Key("sequence").Integer(sequence);
  WriteSide(writer, "bids", bids, market, level);
  WriteSide(writer, "asks", asks, market, level);
  writer.EndObject();
  return Take(writer);
}

void GdaxWriteOrder(net::json::Writer& writer, const Order& order, const MarketTerms& market,
                    bool placed) {
  const bool done = order.status != Status::open;
  writer.Key("id")
      .String(GdaxOrderId(order.id))
      .Key("price")
      .String(Price(order.price, market))
      .Key("size")
      .String(Size(order.amount))
      .Key("product_id")
      .String(order.market)
      .Key("side")
      .String(SideName(order.side))
      .Key("stp")
      .String("dc")
      .Key("type")
      .String("limit")
      .Key("time_in_force")
      .String("GTC")
      .Key("post_only")
      .Bool(false)
      .Key("created_at")
      .String(GdaxTimeText(order.created))
      .Key("fill_fees")
      .String(GdaxFixed(order.fees, kFeeDecimals))
      .Key("filled_size")
      .String(Size(order.filled))
      .Key("executed_value")
      .String(GdaxFixed(order.filled * order.price, kFeeDecimals))
      .Key("status")
      .String(placed ? "pending"
              : done ? "done"
                     : "open")
      .Key("settled")
      .Bool(done && !placed);
  if (done && !placed) {
    writer.Key("done_at")
        .String(GdaxTimeText(order.done))
        .Key("done_reason")
        .String(order.status == Status::filled ? "filled" : "canceled");
  }
}

std::string GdaxOrderJson(const Order& order, const MarketTerms& market, bool placed) {
  net::json::Writer writer;
  writer.BeginObject();
  GdaxWriteOrder(writer, order, market, placed);
  writer.EndObject();
  return Take(writer);
}

void GdaxWriteFill(net::json::Writer& writer, const Fill& fill, const MarketTerms& market) {
  writer.Key("trade_id")
      .Integer(static_cast<std::int64_t>(fill.id))
      .Key("product_id")
      .String(fill.market)
      .Key("price")
      .String(Price(fill.price, market))
      .Key("size")
      .String(Size(fill.amount))
      .Key("order_id")
      .String(GdaxOrderId(fill.orderId))
      .Key("created_at")
      .String(GdaxTimeText(fill.time))
      .Key("liquidity")
      .String("M")
      .Key("fee")
      .String(GdaxFixed(fill.fee, kFeeDecimals))
      .Key("settled")
      .Bool(true)
      .Key("side")
      .String(SideName(fill.side));
}

std::string GdaxFillJson(const Fill& fill, const MarketTerms& market) {
  net::json::Writer writer;
  writer.BeginObject();
  GdaxWriteFill(writer, fill, market);
  writer.EndObject();
  return Take(writer);
}

std::string GdaxAccountJson(const std::string& currency, const Balance& balance,
                            const std::string& profileId) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("id")
      .String(GdaxUuid(std::hash<std::string>{}(currency)))
      .Key("currency")
      .String(currency)
      .Key("balance")
      .String(GdaxFixed(balance.available + balance.held, kFeeDecimals))
      .Key("available")
      .String(GdaxFixed(balance.available, kFeeDecimals))
      .Key("hold")
      .String(GdaxFixed(balance.held, kFeeDecimals))
      .Key("profile_id")
      .String(profileId)
      .Key("trading_enabled")
      .Bool(true)
      .EndObject();
  return Take(writer);
}

}  // namespace sim
