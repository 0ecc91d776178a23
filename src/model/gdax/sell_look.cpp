/*
 * Rebuilds what the user bought and sold since a given time, in passes over REST. The order
 * listing comes first: it yields the sells, adds products to search and later serves as a lookup
 * table for the buys. The fills of each product are then paged through, and last each buy gets its
 * price and open state from its order. A failed read other than a refused fills page drops the
 * whole result.
 */
#include "model/gdax/sell_look.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "model/gdax/sell_orders.h"

namespace model {
namespace {

bool Open(const gdax::GdaxOrder& order) {
  return order.Status != "done";
}

// The user's orders of every status placed since `since`, by id.
net::Result<std::map<std::string, gdax::GdaxOrder>> ListedOrders(GdaxSellRest& rest,
                                                                 net::Clock::TimePoint since) {
  std::map<std::string, gdax::GdaxOrder> orders;
  std::string after;
  for (;;) {
    auto page = rest.OrdersOf("all", after);
    if (!page) return net::Fail(std::move(page.error()));
    // Newest first: after an order older than `since` the rest is older still.
    const bool reachedSince = page->orders.empty() || page->orders.back().CreatedAt.Time < since;
    // The test above has to come first, since this loop moves orders out of the page. With `since`
    // at 10:00, a page of 10:05 and 09:58 keeps the first, drops the second and ends the paging.
    for (gdax::GdaxOrder& order : page->orders) {
      if (order.CreatedAt.Time >= since) orders.try_emplace(order.Id, std::move(order));
    }
    if (!page->more || reachedSince) break;
    after = page->after;
  }
  return orders;
}

}  // namespace

net::Result<GdaxHistory> ReadGdaxHistory(GdaxSellRest& rest, std::vector<std::string> products,
                                         net::Clock::TimePoint since,
                                         const std::function<void(const std::string&)>& log) {
  auto listed = ListedOrders(rest, since);
  if (!listed) return net::Fail(std::move(listed.error()));
  GdaxHistory found;
  for (const auto& [id, order] : *listed) {
    if (order.Side == "buy" && std::ranges::find(products, order.ProductId) == products.end()) {
      products.push_back(order.ProductId);
    }
    // A sell canceled before it filled sold nothing.
    if (order.Side == "sell" && (Open(order) || order.FilledSize > 0)) {
      found.history.sells.push_back(
          PastSell{id, order.ProductId, order.Size, order.Price, false, order.CreatedAt.Time});
    }
  }

  // The buy orders of the fills, for their price and whether they are open still.
  std::map<std::string, gdax::GdaxOrder> bought;
  for (const std::string& product : products) {
    std::string after;
    for (;;) {
      auto page = rest.FillsOf(product, after);
      if (!page) {
        if (!page.error().refused) return net::Fail(std::move(page.error()));
        // Delisted or unknown: there is nothing to sell there.
        log("GDAX: the fills of " + product + " cannot be read: " + page.error().message);
        // Leaves only this product's paging; buys gathered from its earlier pages stay.
        break;
      }
      for (const gdax::GdaxFill& fill : page->fills) {
        if (fill.Side != "buy" || fill.CreatedAt.Time < since) continue;
        const std::string trade = std::to_string(fill.TradeId);
        found.history.buys.push_back(
            PastBuy{trade, fill.OrderId, trade, fill.ProductId, fill.Size, 0, fill.CreatedAt.Time});
      }
      const bool reachedSince = page->fills.empty() || page->fills.back().CreatedAt.Time < since;
      if (!page->more || reachedSince) break;
      after = page->after;
    }
  }
  for (PastBuy& buy : found.history.buys) {
    // One order can have many fills; `bought` keeps it from being fetched again for each.
    auto order = bought.find(buy.order);
    if (order == bought.end()) {
      if (auto in = listed->find(buy.order); in != listed->end()) {
        order = bought.emplace(buy.order, in->second).first;
      } else {
        // An order placed before `since` can still have filled after it, and the listing then
        // lacks it.
        auto fetched = rest.FetchOrder(buy.order);
        if (!fetched) return net::Fail(std::move(fetched.error()));
        order = bought.emplace(buy.order, std::move(*fetched)).first;
      }
    }
    // Told no price, GdaxBuyPrice takes the order's limit, else its average cost: 50 paid for 0.5
    // gives 100. With neither, the price is 0.
    buy.price = GdaxBuyPrice(0, order->second).value_or(0);
    if (Open(order->second)) found.openBuys.insert(buy.order);
  }
  return found;
}

}  // namespace model
