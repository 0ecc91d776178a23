// The records that Bittrex's replies carry in their "result", and the two order records that the
// program writes back out as JSON. Numbers are JSON numbers, texts JSON strings; null reads as
// empty text, 0 or false; members not listed are ignored. The members an order cannot do without
// (its uuid, market, type, limit and quantity) must be there and not null.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bittrex/time.h"
#include "net/result.h"

namespace bittrex {

// One market of public/getmarkets.
struct BittrexMarket {
  std::string MarketCurrency;  // the traded currency
  std::string BaseCurrency;    // the currency of the market's prices
  std::string MarketName;      // "BTC-LTC": the name of the market in every request
};

// The reply of public/getticker.
struct BittrexTicker {
  double Bid = 0;
  double Ask = 0;
  double Last = 0;
};

// One element of public/getmarketsummary.
struct BittrexMarketSummary {
  std::string MarketName;
  double High = 0;
};

// One entry of an order-book side.
struct BittrexBookEntry {
  double Quantity = 0;
  double Rate = 0;  // the price
};

// One order of market/getopenorders and account/getorderhistory.
struct BittrexOrder {
  std::string OrderUuid;
  std::string Exchange;           // the market's name
  std::optional<Time> TimeStamp;  // none when Bittrex sent none (the open-order list)
  std::string OrderType;          // "LIMIT_BUY", "LIMIT_SELL", ...
  double Limit = 0;               // the limit price
  double Quantity = 0;            // the ordered quantity
  double QuantityRemaining = 0;
  double Commission = 0;
  double Price = 0;
  double PricePerUnit = 0;
  // Read for the look back at a sell loop's start and never written out: when the order was
  // opened (the open-order list) and closed (where the history gives it). Either is none when
  // Bittrex sent none or no time in the layout (the open list documents "Closed" as a boolean).
  std::optional<Time> Opened;
  std::optional<Time> Closed;
};

class bittrexOrders : public std::vector<BittrexOrder> {
 public:
  using std::vector<BittrexOrder>::vector;

  // Position of the first order whose "OrderUuid" equals `uuid` exactly; -1 when there is none.
  int indexByUuid(std::string_view uuid) const;
};

// The reply of account/getorder.
struct BittrexOrderDetail {
  std::string AccountId;
  std::string OrderUuid;
  std::string Exchange;
  std::string Type;  // "LIMIT_BUY", "LIMIT_SELL", ...
  double Quantity = 0;
  double QuantityRemaining = 0;
  double Limit = 0;
  double Reserved = 0;
  double ReserveRemaining = 0;
  double CommissionReserved = 0;
  double CommissionReserveRemaining = 0;
  double CommissionPaid = 0;
  double Price = 0;
  double PricePerUnit = 0;
  std::string Opened;  // in the time layout, as Bittrex sent it
  std::string Closed;  // in the time layout; empty while the order is open
  bool IsOpen = false;
  std::string Sentinel;
  bool CancelInitiated = false;
  bool ImmediateOrCancel = false;
  bool IsConditional = false;
  std::string Condition;
  std::string ConditionTarget;
};

// Readers of a reply's "result": each fills its record or fails with a message naming the member
// at fault.
net::Status ReadMarkets(simdjson::dom::element result, std::vector<BittrexMarket>& markets);
net::Status ReadTicker(simdjson::dom::element result, BittrexTicker& ticker);
net::Status ReadSummaries(simdjson::dom::element result,
                          std::vector<BittrexMarketSummary>& summaries);
net::Status ReadBook(simdjson::dom::element result, std::vector<BittrexBookEntry>& entries);
// The "uuid" of a new order; an order reply without one fails.
net::Status ReadUuid(simdjson::dom::element result, std::string& uuid);
net::Status ReadOrders(simdjson::dom::element result, bittrexOrders& orders);
net::Status ReadOrderDetail(simdjson::dom::element result, BittrexOrderDetail& detail);

// The order as compact JSON with its ten members in record order; "TimeStamp" in the layout
// without a fraction (the zero time when there was none). Fails only for a number that JSON
// cannot hold.
net::Result<std::string> EncodeOrder(const BittrexOrder& order);

// The detail as compact JSON with its 23 members in record order, "Opened" and "Closed" as sent.
net::Result<std::string> EncodeOrderDetail(const BittrexOrderDetail& detail);

}  // namespace bittrex
