#include "sim/cexio/replies_current.h"

#include <cmath>

#include "net/json_writer.h"
#include "sim/cexio/replies.h"
#include "sim/venue_log.h"

namespace sim::cexio {

namespace {

// Every value written here is a text or a finite number, so Take() cannot fail.
std::string Done(net::json::Writer& writer) {
  auto json = writer.Take();
  return json ? std::move(*json) : std::string("null");
}

void Entries(net::json::Writer& writer, const std::vector<Level>& levels, const MarketTerms& terms) {
  writer.BeginArray();
  for (const Level& level : levels) {
    writer.BeginArray()
        .String(Trimmed(level.price, terms.priceDecimals))
        .String(FormatFixed(level.amount, terms.amountDecimals))
        .EndArray();
  }
  writer.EndArray();
}

const char* StatusText(const Order& order) {
  switch (order.status) {
    case Status::filled:
      return "FILLED";
    case Status::cancelled:
      return "CANCELLED";
    case Status::open:
      break;
  }
  return order.filled > 0 ? "PARTIALLY_FILLED" : "NEW";
}

}  // namespace

std::string OkReply(std::string_view data) {
  return R"({"ok":"ok","data":)" + std::string(data) + "}";
}

std::string PairsInfoData(const std::vector<PairLimits>& pairs) {
  net::json::Writer writer;
  writer.BeginArray();
  for (const PairLimits& pair : pairs) {
    const MarketTerms& terms = pair.terms;
    writer.BeginObject()
        .Key("base").String(terms.base)
        .Key("quote").String(terms.quote)
        .Key("baseMin").String(Shortest(terms.minAmount))
        .Key("baseMax").String(Shortest(pair.maxLotSize))
        .Key("baseLotSize").String(FormatFixed(std::pow(10.0, -terms.amountDecimals), terms.amountDecimals))
        .Key("quoteMin").String(Shortest(pair.minLotSizeS2))
        .Key("quoteMax").String("1000000")
        .Key("quoteLotSize").String("0.01000000")
        .Key("basePrecision").String(std::to_string(terms.amountDecimals))
        .Key("quotePrecision").String(std::to_string(CurrencyDecimals(terms.quote)))
        .Key("pricePrecision").String(std::to_string(terms.priceDecimals))
        .Key("minPrice").String(Shortest(pair.minPrice))
        .Key("maxPrice").String(Shortest(pair.maxPrice))
        .EndObject();
  }
  writer.EndArray();
  return Done(writer);
}

std::string CurrentTickerData(const MarketTerms& terms, const Ticker& ticker) {
  const int decimals = terms.priceDecimals;
  const std::string last = Trimmed(ticker.last, decimals);
  net::json::Writer writer;
  writer.BeginObject().Key(terms.Key()).BeginObject()
      .Key("bestBid").String(Trimmed(ticker.bid, decimals))
      .Key("bestAsk").String(Trimmed(ticker.ask, decimals))
      .Key("low").String(Trimmed(ticker.low, decimals))
      .Key("high").String(Trimmed(ticker.high, decimals))
      .Key("volume30d").String(FormatFixed(ticker.volume * 27.5, 8))
      .Key("volume").String(FormatFixed(ticker.volume, 8))
      .Key("last").String(last)
      .Key("lastTradePrice").String(last)
      .Key("priceChange").String(Trimmed(ticker.last - ticker.open, decimals))
      .EndObject().EndObject();
  return Done(writer);
}

std::string CurrentBookData(const MarketTerms& terms, const std::vector<Level>& bids,
                            const std::vector<Level>& asks, Time time) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("timestamp").String(Millis(time))
      .Key("currency1").String(terms.base)
      .Key("currency2").String(terms.quote);
  writer.Key("bids");
  Entries(writer, bids, terms);
  writer.Key("asks");
  Entries(writer, asks, terms);
  writer.EndObject();
  return Done(writer);
}

std::string CurrentOrderJson(const std::string& id, const Order& order, const MarketTerms& terms,
                             const OrderTags& tags) {
  const bool final = order.status != Status::open;
  net::json::Writer writer;
  writer.BeginObject()
      .Key("orderId").String(id)
      .Key("clientOrderId").String(tags.clientOrderId)
      .Key("clientId").String(kDemoUserName)
      .Key("accountId").String(tags.accountId)
      .Key("status").String(StatusText(order))
      .Key("statusIsFinal").Bool(final)
      .Key("currency1").String(terms.base)
      .Key("currency2").String(terms.quote)
      .Key("side").String(order.side == Side::buy ? "BUY" : "SELL")
      .Key("orderType").String("Limit")
      .Key("timeInForce").String("GTC")
      .Key("executedAmountCcy1").String(FormatFixed(order.filled, 8))
      .Key("requestedAmountCcy1").String(FormatFixed(order.amount, 8))
      .Key("requestedAmountCcy2").Null()
      .Key("feeAmount").String(FormatFixed(order.fees, 8))
      .Key("feeCurrency").String(terms.quote)
      .Key("price").String(Shortest(order.price))
      .Key("clientCreateTimestamp").String(Millis(order.created))
      .Key("serverCreateTimestamp").String(Millis(order.created))
      .Key("lastUpdateTimestamp").String(Millis(final ? order.done : order.created))
      .EndObject();
  return Done(writer);
}

std::string RejectedOrderJson(const OrderTags& tags, const std::string& currency1,
                              const std::string& currency2, const std::string& side, int code,
                              std::string_view reason) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("messageType").String("executionReport")
      .Key("clientId").String(kDemoUserName)
      .Key("orderId").Null()
      .Key("clientOrderId").String(tags.clientOrderId)
      .Key("accountId").String(tags.accountId)
      .Key("status").String("REJECTED")
      .Key("currency1").String(currency1)
      .Key("currency2").String(currency2)
      .Key("side").String(side)
      .Key("rejectCode").Integer(code)
      .Key("rejectReason").String(reason)
      .EndObject();
  return Done(writer);
}

}  // namespace sim::cexio
