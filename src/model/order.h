// The user's orders in the exchange-neutral model, and the order enumerations.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// 0 is no side: the exchange's order is neither a limit buy nor a limit sell.
enum class OrderSide : int { None = 0, Buy = 1, Sell = 2 };
inline constexpr std::array<std::string_view, 3> OrderSideString{"", "buy", "sell"};

enum class OrderType : int { None = 0, Limit = 1, Market = 2, Stop = 3 };
inline constexpr std::array<std::string_view, 4> OrderTypeString{"", "limit", "market", "stop"};

// The side's text, or "" for a value without one.
std::string_view String(OrderSide side);
std::string_view String(OrderType type);

// The side whose text equals `data` exactly (case-sensitive); None when there is none.
OrderSide NewOrderSide(std::string_view data);

struct Order {
  OrderSide Side = OrderSide::None;
  std::string Market;
  double Size = 0;
  double Price = 0;
  // When the order was executed (closed orders) or placed; the zero time when unknown.
  std::chrono::system_clock::time_point CreatedAt{};
};

class Orders : public std::vector<Order> {
 public:
  using std::vector<Order>::vector;

  // Position of the first order with exactly this side, market and price (a NaN never matches);
  // -1 when there is none.
  int IndexByPrice(OrderSide side, std::string_view market, double price) const;
  // That order, or null.
  const Order* OrderByPrice(OrderSide side, std::string_view market, double price) const;
};

}  // namespace model
