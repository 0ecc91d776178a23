// A list of an exchange's order records, as its replies give them, found by their "id".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace net {

// `Order` has a member `Id` that compares with a std::string_view.
template <class Order>
class OrderList : public std::vector<Order> {
 public:
  using std::vector<Order>::vector;

  // Position of the first order whose Id equals `id` exactly; -1 when there is none.
  int IndexById(std::string_view id) const {
    for (std::size_t i = 0; i < this->size(); ++i) {
      if ((*this)[i].Id == id) return static_cast<int>(i);
    }
    return -1;
  }

  // That order, or null.
  const Order* OrderById(std::string_view id) const {
    const int i = IndexById(id);
    return i < 0 ? nullptr : &(*this)[static_cast<std::size_t>(i)];
  }
};

}  // namespace net
