#include "model/gdax_sell_rest.h"

#include "model/exchanges.h"

namespace model {

void GdaxSellRest::Warm() {
  (void)Precision("");
}

net::Result<gdax::GdaxOrder> GdaxSellRest::FetchOrder(const std::string& id) {
  return client_->FetchOrder(id);
}

net::Result<gdax::GdaxOrder> GdaxSellRest::PostOrder(const gdax::GdaxOrder& order) {
  return client_->PostOrder(order);
}

net::Result<std::vector<gdax::GdaxOrder>> GdaxSellRest::SellsSince(const std::string& product,
                                                                   net::Clock::TimePoint since) {
  std::vector<gdax::GdaxOrder> sells;
  for (auto pager = client_->PageOrders("all"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(page.error());
    for (gdax::GdaxOrder& order : *page) {
      if (order.Side == "sell" && order.ProductId == product) sells.push_back(std::move(order));
    }
    // Newest first: the rest is older still.
    if (page->empty() || page->back().CreatedAt.Time < since) break;
  }
  return sells;
}

int GdaxSellRest::Precision(const std::string& product) {
  return adapter_.GetPrec(Client(client_), product);
}

Currency GdaxSellRest::BaseCurrency(const std::string& product) {
  auto markets = adapter_.FetchMarkets(*client_);
  if (!markets) return Currency::None;
  return GetCurrency(*markets, product);
}

}  // namespace model
