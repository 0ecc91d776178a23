#include "model/order.h"

namespace model {

std::string_view String(OrderSide side) {
  const auto i = static_cast<std::size_t>(side);
  return i < OrderSideString.size() ? OrderSideString[i] : std::string_view{};
}

std::string_view String(OrderType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < OrderTypeString.size() ? OrderTypeString[i] : std::string_view{};
}

OrderSide NewOrderSide(std::string_view data) {
  for (std::size_t i = 1; i < OrderSideString.size(); ++i) {
    if (OrderSideString[i] == data) return static_cast<OrderSide>(i);
  }
  return OrderSide::None;
}

int Orders::IndexByPrice(OrderSide side, std::string_view market, double price) const {
  for (std::size_t i = 0; i < size(); ++i) {
    const Order& order = (*this)[i];
    if (order.Side == side && order.Market == market && order.Price == price) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const Order* Orders::OrderByPrice(OrderSide side, std::string_view market, double price) const {
  const int i = IndexByPrice(side, market, price);
  return i < 0 ? nullptr : &(*this)[static_cast<std::size_t>(i)];
}

}  // namespace model
