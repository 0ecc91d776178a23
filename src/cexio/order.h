// An order as CEX.IO reports it: the reply to a placed order and the items of the open-order and
// archive lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/order_list.h"
#include "net/result.h"

namespace cexio {

enum class Side { None = 0, Buy = 1, Sell = 2 };

// "buy", "sell", or "" for no side.
std::string_view String(Side side);
// The side whose text equals `text` exactly; None when there is none.
Side NewSide(std::string_view text);

struct Order {
  std::string Id;      // "id", a JSON string
  std::string Type;    // "type": "buy" or "sell"
  double Price = 0;    // "price", a decimal inside a string: the limit price
  double Amount = 0;   // "amount", a decimal inside a string, in symbol1
  double Pending = 0;  // "pending", a decimal inside a string: not yet executed
  // On archived orders: "status", how the order was closed ("d" executed in full, "c" cancelled,
  // "cd" cancelled after a part was executed), and "remains", a decimal inside a string, what was
  // not executed; unknown when the member is missing.
  std::string Status;
  std::optional<double> Remains;
  // On archived orders: "lastTxTime", when the order last traded ("2017-12-01T15:00:00.361Z");
  // "" when it is missing or not a string.
  std::string LastTxTime;
  // "time", when CEX.IO took the order: milliseconds since 1970 in the open orders (a string of
  // digits) and the placing reply (a number, kept as its digits), "2017-12-01T15:00:00.361Z" in
  // the archive; "" when missing.
  std::string Time;
  std::string Symbol1;  // "symbol1", the base currency ("BTC")
  std::string Symbol2;  // "symbol2", the quote currency
  // Only in today's replies: "clientOrderId", the id the program gave the order ("" when
  // unknown).
  std::string ClientOrderId;
  // Only in today's replies: "serverCreateTimestamp", when CEX.IO took the order, in milliseconds
  // since 1970 (a decimal inside a string); 0 when unknown.
  std::int64_t CreatedMs = 0;
  // Only in today's replies: "lastUpdateTimestamp", when the order last changed (for a closed
  // order, when it closed), in milliseconds since 1970; 0 when unknown.
  std::int64_t UpdatedMs = 0;

  // NewSide(Type).
  cexio::Side Side() const { return NewSide(Type); }
};

using Orders = net::OrderList<Order>;

// Whole seconds since 1970 of a time as CEX.IO writes it in the archive: "2017-12-01T15:00:00",
// optionally followed by a fraction of a second and a "Z" (UTC); nothing for other text.
std::optional<std::int64_t> ArchiveSeconds(std::string_view text);

// What a closed order of the archive executed: nothing when it was cancelled untouched ("c"),
// its amount less what remained when it was cancelled after a part ("cd"; nothing when that is
// not told), else all of it.
double ExecutedAmount(const Order& order);

// Whole seconds since 1970 of when CEX.IO took `order`, from its "time" in either form; nothing
// when it is missing or unreadable.
std::optional<std::int64_t> TakenSeconds(const Order& order);

// One order from a reply body, or the decoder's message, ": " and the body; an order without a
// non-null "id", "type", "price" or "amount" is such a failure.
net::Result<Order> DecodeOrder(std::string_view body);

// A list of orders from a reply body, or the decoder's message, ": " and the body; every item
// must be an order as DecodeOrder takes it.
net::Result<Orders> DecodeOrders(std::string_view body);

// The order as compact JSON, members in record order: "id", "type", "price", "amount" and
// "pending" (shortest numbers inside strings), "symbol1", "symbol2". Fails only for a number that
// JSON cannot hold (NaN, infinities).
net::Result<std::string> EncodeOrder(const Order& order);

}  // namespace cexio
