#include "model/gdax_sell_rest.h"

#include "model/exchanges.h"

namespace model {

void GdaxSellRest::Warm() {
  if (products_) return;
  if (auto products = client_.FetchProducts(); products) products_ = std::move(*products);
}

net::Result<gdax::GdaxOrder> GdaxSellRest::FetchOrder(const std::string& id) {
  return client_.FetchOrder(id);
}

net::Result<gdax::GdaxOrder> GdaxSellRest::PostOrder(const gdax::GdaxOrder& order) {
  return client_.PostOrder(order);
}

net::Result<std::vector<gdax::GdaxOrder>> GdaxSellRest::SellsSince(const std::string& product,
                                                                   net::Clock::TimePoint since) {
  std::vector<gdax::GdaxOrder> sells;
  for (auto pager = client_.PageOrders("all"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(page.error());
    for (gdax::GdaxOrder& order : *page) {
      if (order.Side == "sell" && order.ProductId == product) sells.push_back(std::move(order));
    }
    if (page->empty() || page->back().CreatedAt.Time < since) break;
  }
  return sells;
}

int GdaxSellRest::Precision(const std::string& product) {
  Warm();
  if (!products_) return 5;
  for (const gdax::GdaxProduct& listed : *products_) {
    if (listed.Id != product) continue;
    if (auto places = gdax::IncrementPrecision(listed.QuoteIncrement)) return *places;
  }
  return 5;
}

Currency GdaxSellRest::BaseCurrency(const std::string& product) {
  auto products = client_.FetchProducts();
  if (!products) return Currency::None;
  for (const gdax::GdaxProduct& listed : *products) {
    if (listed.Id == product) return NewCurrency(listed.BaseCurrency);
  }
  return Currency::None;
}

}  // namespace model
