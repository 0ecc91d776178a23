// A loop's one record of the orders that are its own: the sell orders it placed, those that settled
// an owed one, and the orders that an exchange's part placed for the loop (Bittrex's renewals).
// An order in it is never taken for what a request without an answer placed.
#pragma once

#include <string>

namespace model {

class OwnOrders {
 public:
  virtual ~OwnOrders() = default;

  // Records order `id` as the loop's own.
  virtual void Claim(const std::string& id) = 0;
  // Whether order `id` is the loop's own.
  virtual bool Claimed(const std::string& id) const = 0;
};

}  // namespace model
