/*
 * Keeps a growing set of products, seeded from the hold list and widened by each successful look,
 * beside a set of order ids that each such look replaces.
 */
#include "model/gdax/sell_follow.h"

#include "gdax/feed_request.h"

namespace model {

GdaxFollowed::GdaxFollowed(GdaxSellRest& rest, net::Clock& clock, const Markets& hold,
                           std::chrono::milliseconds period)
    : rest_(rest), clock_(clock), period_(period) {
  // A held market is one the user buys on, whether or not a buy stands there now.
  for (const std::string& market : hold) products_.insert(market);
}

net::Result<std::vector<std::string>> GdaxFollowed::Look() {
  // Noted before the request, so that a failed look too waits a full period before Due answers
  // true again.
  looked_ = clock_.Now();
  auto open = rest_.OpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  std::vector<std::string> added;
  // Reached only after a successful read, so a failure leaves the earlier ids standing.
  orders_.clear();
  for (const gdax::GdaxOrder& order : *open) {
    orders_.insert(order.Id);
    if (order.Side == "buy" && !order.ProductId.empty() &&
        products_.insert(order.ProductId).second) {
      added.push_back(order.ProductId);
    }
  }
  return added;
}

bool GdaxFollowed::Due() const {
  return !looked_ || clock_.Now() - *looked_ >= period_;
}

std::vector<std::string> GdaxFollowed::Products() const {
  if (products_.empty()) return gdax::FeedProducts();
  return {products_.begin(), products_.end()};
}

}  // namespace model
