// An order as Bitstamp reports it: the reply to a limit order and the items of the open-order
// lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/order_list.h"
#include "net/result.h"

namespace bitstamp {

struct Order {
  std::string Id;            // "id", a JSON string
  std::string DateTime;      // "datetime", held as text
  std::int64_t Type = 0;     // "type", an integer inside a string: 0 buy, 1 sell
  double Price = 0;          // "price", a decimal inside a string
  double Amount = 0;         // "amount", a decimal inside a string, in the base currency
  std::string CurrencyPair;  // "currency_pair"; left out of the JSON when empty
  // Members of today's replies, absent from the 2018 ones and then left out of the JSON:
  std::string Market;  // "market", the pair as "BTC/EUR"
  // "amount_at_create", a decimal inside a string: what the order was placed for (Amount is
  // what is left of it). Only the open-order lists carry it.
  std::optional<double> AmountAtCreate;

  // "buy" for type 0, "sell" for type 1, "" for any other type.
  std::string Side() const;
};

using Orders = net::OrderList<Order>;

// One order from a reply body, or the decoder's message, ": " and the body; an order without a
// non-null "id", "type", "price" or "amount" is such a failure.
net::Result<Order> DecodeOrder(std::string_view body);

// A list of orders from a reply body, or the decoder's message, ": " and the body; every item
// must be an order as DecodeOrder takes it.
net::Result<Orders> DecodeOrders(std::string_view body);

// The order as compact JSON, members in record order: "id", "datetime", "type" (an integer inside
// a string), "price" and "amount" (shortest numbers inside strings), then "currency_pair" and
// "market" unless empty and "amount_at_create" (as "amount") when present. Fails only for a price
// or amount that JSON cannot hold (NaN, infinities).
net::Result<std::string> EncodeOrder(const Order& order);

}  // namespace bitstamp
