// The records that the owed-sell engine and the loops that feed it pass between them: a sell
// order as it is sent, what placing one gives back, and a sell order of the user as a loop saw it
// on the exchange.
#pragma once

#include <optional>
#include <string>

#include "net/clock.h"

namespace model {

// A limit sell order; quantity and price are sent unchanged.
struct SellOrder {
  std::string market;
  double quantity = 0;
  double price = 0;
};

// The smallest order an exchange takes on a market; zero where it sets none or it is not known.
struct SellMinimum {
  double amount = 0;  // of the base currency
  double value = 0;   // amount times price, in the quote currency
};

// The order that a successful placing made.
struct PlacedSell {
  std::string id;
  // When the exchange made it, by the exchange's clock; unset where the exchange does not say.
  std::optional<net::Clock::TimePoint> made;
};

// A sell order of the user that a loop saw on the exchange, to be compared with the orders owed.
struct SeenSell {
  enum class How {
    Open,      // in the open orders: `amount` is what is left of it, `price` its limit
    Executed,  // an execution of it: `amount` what was executed, `price` at its limit or better
    Listed,    // in a list of orders of every status: `amount` its whole size, `price` its limit
  };

  How how = How::Open;
  std::string id;  // the order's identifier
  std::string market;
  double amount = 0;
  double price = 0;
  // When the exchange made the order, by its clock; unset where the exchange does not say.
  std::optional<net::Clock::TimePoint> made;
};

}  // namespace model
