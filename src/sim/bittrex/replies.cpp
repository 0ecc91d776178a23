/*
 * Turns listings, tickers, book levels and orders into the JSON texts of Bittrex's replies. The
 * functions for single parts return bare JSON, which the caller passes to Success to be wrapped in
 * the envelope; Refusal writes an envelope of its own. They keep no state between calls and work
 * out amounts such as the traded value or the remaining reserve from the order they are given.
 * Numbers go through Number8 and times through TimeText, so one format holds throughout.
 */
#include "sim/bittrex/replies.h"

#include "net/json_writer.h"
#include "sim/bittrex/wire.h"

namespace sim::bittrex_replies {

namespace {

using bittrex_wire::Number8;
using bittrex_wire::TimeText;
using net::json::Writer;

std::string Text(Writer& w) {
  // Only strings, booleans and pre-written numbers go in, which never fail.
  auto text = w.Take();
  // Should the writer report an error after all, the reply carries a JSON null in place of the
  // text.
  return text ? *text : std::string("null");
}

std::string_view TypeOf(const Order& order) {
  return order.side == Side::buy ? "LIMIT_BUY" : "LIMIT_SELL";
}

// What the order has traded so far, in the currency of the prices.
double Traded(const Order& order) {
  // Trades are valued at the order's own price: 0.5 filled at 43,000 makes 21,500.
  return order.filled * order.price;
}

// "PricePerUnit": the price of what was traded; null before the first trade.
void PricePerUnit(Writer& w, const Order& order) {
  w.Key("PricePerUnit");
  if (order.filled > 0) {
    w.Raw(Number8(order.price));
  } else {
    w.Null();
  }
}

// An open order has no closing time yet, so order.done is read only for the other states.
void Closed(Writer& w, const Order& order) {
  w.Key("Closed");
  if (order.status == Status::open) {
    w.Null();
  } else {
    w.String(TimeText(order.done));
  }
}

}  // namespace

// `result` is inserted as it stands, so it must already be valid JSON: "null" for an empty result,
// never an empty text.
std::string Success(std::string_view result) {
  Writer w;
  w.BeginObject().Key("success").Bool(true).Key("message").String("").Key("result").Raw(result);
  w.EndObject();
  return Text(w);
}

// The message is written as a JSON string here, so callers pass plain text, unlike the result
// given to Success.
std::string Refusal(std::string_view message) {
  Writer w;
  w.BeginObject().Key("success").Bool(false).Key("message").String(message);
  w.Key("result").Null().EndObject();
  return Text(w);
}

std::string Markets(const std::vector<Listing>& markets) {
  Writer w;
  w.BeginArray();
  for (const Listing& m : markets) {
    w.BeginObject();
    w.Key("MarketCurrency").String(m.terms.base);
    // Bittrex's "BaseCurrency" is the currency of the prices, which the terms call `quote`; the
    // terms' `base` is its "MarketCurrency". Swapping them would turn every market round.
    w.Key("BaseCurrency").String(m.terms.quote);
    w.Key("MarketCurrencyLong").String(m.baseLong);
    w.Key("BaseCurrencyLong").String(m.quoteLong);
    w.Key("MinTradeSize").Raw(Number8(m.terms.minAmount));
    w.Key("MarketName").String(bittrex_wire::MarketName(m.terms));
    w.Key("IsActive").Bool(true);
    w.Key("Created").String(m.created);
    w.EndObject();
  }
  w.EndArray();
  return Text(w);
}

std::string TickerOf(const Ticker& ticker) {
  Writer w;
  w.BeginObject();
  w.Key("Bid").Raw(Number8(ticker.bid));
  w.Key("Ask").Raw(Number8(ticker.ask));
  w.Key("Last").Raw(Number8(ticker.last));
  w.EndObject();
  return Text(w);
}

std::string Summary(const Listing& market, const Ticker& ticker, std::size_t openBuys,
                    std::size_t openSells) {
  Writer w;
  // The summary of the one market is still an array, with a single element.
  w.BeginArray().BeginObject();
  w.Key("MarketName").String(bittrex_wire::MarketName(market.terms));
  w.Key("High").Raw(Number8(ticker.high));
  w.Key("Low").Raw(Number8(ticker.low));
  w.Key("Volume").Raw(Number8(ticker.volume));
  w.Key("Last").Raw(Number8(ticker.last));
  // The volume in the currency of the prices, reckoned at the last price rather than summed over
  // trades: 100 LTC at a last price of 0.0125 gives 1.25 BTC.
  w.Key("BaseVolume").Raw(Number8(ticker.volume * ticker.last));
  w.Key("TimeStamp").String(TimeText(ticker.time));
  w.Key("Bid").Raw(Number8(ticker.bid));
  w.Key("Ask").Raw(Number8(ticker.ask));
  w.Key("OpenBuyOrders").Integer(static_cast<std::int64_t>(openBuys));
  w.Key("OpenSellOrders").Integer(static_cast<std::int64_t>(openSells));
  w.Key("PrevDay").Raw(Number8(ticker.open));
  w.Key("Created").String(market.created);
  w.Key("DisplayMarketName").Null();
  w.EndObject().EndArray();
  return Text(w);
}

// Keeps the levels in the order given, so the caller decides which price comes first.
std::string BookSide(const std::vector<Level>& levels) {
  Writer w;
  w.BeginArray();
  for (const Level& level : levels) {
    w.BeginObject();
    w.Key("Quantity").Raw(Number8(level.amount));
    w.Key("Rate").Raw(Number8(level.price));
    w.EndObject();
  }
  w.EndArray();
  return Text(w);
}

std::string OpenOrder(const Order& order, const std::string& name) {
  Writer w;
  w.BeginObject();
  w.Key("Uuid").Null();
  w.Key("OrderUuid").String(bittrex_wire::UuidOf(order.id));
  w.Key("Exchange").String(name);
  w.Key("OrderType").String(TypeOf(order));
  w.Key("Quantity").Raw(Number8(order.amount));
  w.Key("QuantityRemaining").Raw(Number8(order.Remaining()));
  w.Key("Limit").Raw(Number8(order.price));
  w.Key("CommissionPaid").Raw(Number8(order.fees));
  // "Price" is the total traded so far, while "Limit" is the price per unit. A buy of 2 at 0.0125
  // with 0.5 filled shows Limit 0.0125 and Price 0.00625.
  w.Key("Price").Raw(Number8(Traded(order)));
  PricePerUnit(w, order);
  w.Key("Opened").String(TimeText(order.created));
  Closed(w, order);
  w.Key("CancelInitiated").Bool(order.status == Status::cancelled);
  w.Key("ImmediateOrCancel").Bool(false);
  w.Key("IsConditional").Bool(false);
  w.Key("Condition").Null();
  w.Key("ConditionTarget").Null();
  w.EndObject();
  return Text(w);
}

std::string ClosedOrder(const Order& order, const std::string& name) {
  Writer w;
  w.BeginObject();
  w.Key("OrderUuid").String(bittrex_wire::UuidOf(order.id));
  w.Key("Exchange").String(name);
  // The closing time for a finished order; an open one, having none, falls back to when it was
  // placed.
  w.Key("TimeStamp").String(TimeText(order.status == Status::open ? order.created : order.done));
  w.Key("OrderType").String(TypeOf(order));
  w.Key("Limit").Raw(Number8(order.price));
  w.Key("Quantity").Raw(Number8(order.amount));
  w.Key("QuantityRemaining").Raw(Number8(order.Remaining()));
  w.Key("Commission").Raw(Number8(order.fees));
  w.Key("Price").Raw(Number8(Traded(order)));
  PricePerUnit(w, order);
  w.Key("IsConditional").Bool(false);
  w.Key("Condition").Null();
  w.Key("ConditionTarget").Null();
  w.Key("ImmediateOrCancel").Bool(false);
  w.EndObject();
  return Text(w);
}

std::string Detail(const Order& order, const std::string& name, double feeRate) {
  // A buy holds the price of its quantity and the commission on it; a sell holds its quantity.
  const bool buy = order.side == Side::buy;
  // In the price currency for a buy, in the traded currency for a sell. A buy of 2 at 0.0125 with
  // 0.5 filled has 0.025 reserved and 0.01875 left; a sell of the same size has 2 and 1.5.
  const double reserved = buy ? order.amount * order.price : order.amount;
  const double reserveLeft = buy ? order.Remaining() * order.price : order.Remaining();
  Writer w;
  w.BeginObject();
  w.Key("AccountId").Null();
  w.Key("OrderUuid").String(bittrex_wire::UuidOf(order.id));
  w.Key("Exchange").String(name);
  w.Key("Type").String(TypeOf(order));
  w.Key("Quantity").Raw(Number8(order.amount));
  w.Key("QuantityRemaining").Raw(Number8(order.Remaining()));
  w.Key("Limit").Raw(Number8(order.price));
  w.Key("Reserved").Raw(Number8(reserved));
  // An order that is no longer open reserves nothing, even if it was cancelled with a quantity
  // remaining; without this test that quantity would still show as held.
  w.Key("ReserveRemaining").Raw(Number8(order.status == Status::open ? reserveLeft : 0));
  // Reckoned on the order's value for buys and sells alike: at a rate of 0.0025, 2 at 0.0125
  // reserves 0.0000625.
  w.Key("CommissionReserved").Raw(Number8(order.amount * order.price * feeRate));
  w.Key("CommissionReserveRemaining")
      .Raw(Number8(order.status == Status::open ? order.Remaining() * order.price * feeRate : 0));
  w.Key("CommissionPaid").Raw(Number8(order.fees));
  w.Key("Price").Raw(Number8(Traded(order)));
  PricePerUnit(w, order);
  w.Key("Opened").String(TimeText(order.created));
  Closed(w, order);
  w.Key("IsOpen").Bool(order.status == Status::open);
  // The sentinel is a uuid of its own, fixed for the order.
  w.Key("Sentinel").String(bittrex_wire::UuidOf(order.id | (std::uint64_t{1} << 47)));
  w.Key("CancelInitiated").Bool(order.status == Status::cancelled);
  w.Key("ImmediateOrCancel").Bool(false);
  w.Key("IsConditional").Bool(false);
  w.Key("Condition").String("NONE");
  w.Key("ConditionTarget").Null();
  w.EndObject();
  return Text(w);
}

}  // namespace sim::bittrex_replies
