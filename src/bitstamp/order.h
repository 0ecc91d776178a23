// An order as Bitstamp reports it: the reply to a limit order and the items of the open-order
// lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/result.h"

namespace bitstamp {

struct Order {
  std::string Id;            // "id", a JSON string
  std::string DateTime;      // "datetime", held as text
  std::int64_t Type = 0;     // "type", an integer inside a string: 0 buy, 1 sell
  double Price = 0;          // "price", a decimal inside a string
  double Amount = 0;         // "amount", a decimal inside a string, in the base currency
  std::string CurrencyPair;  // "currency_pair"; left out of the JSON when empty

  // "buy" for type 0, "sell" for type 1, "" for any other type.
  std::string Side() const;
};

class Orders : public std::vector<Order> {
 public:
  using std::vector<Order>::vector;

  // Position of the first order whose Id equals `id` exactly; -1 when there is none.
  int IndexById(std::string_view id) const;
  // That order, or null.
  const Order* OrderById(std::string_view id) const;
};

// One order from a reply body, or the decoder's message, ": " and the body.
net::Result<Order> DecodeOrder(std::string_view body);

// A list of orders from a reply body, or the decoder's message, ": " and the body.
net::Result<Orders> DecodeOrders(std::string_view body);

// The order as compact JSON, members in record order: "id", "datetime", "type" (an integer inside
// a string), "price" and "amount" (shortest numbers inside strings), then "currency_pair" unless
// empty. Fails only for a price or amount that JSON cannot hold (NaN, infinities).
net::Result<std::string> EncodeOrder(const Order& order);

}  // namespace bitstamp
