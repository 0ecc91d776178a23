#include "model/gdax/sell_rest.h"

#include "model/market.h"
#include "model/gdax/sell_report.h"

namespace model {

void GdaxSellRest::Warm() {
  (void)Precision("");
}

net::Result<gdax::GdaxOrder> GdaxSellRest::FetchOrder(const std::string& id) {
  return client_->FetchOrder(id);
}

net::Result<std::vector<gdax::GdaxOrder>> GdaxSellRest::OpenOrders() {
  std::vector<gdax::GdaxOrder> open;
  for (auto pager = client_->PageOrders("open"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(page.error());
    open.insert(open.end(), page->begin(), page->end());
  }
  return open;
}

net::Result<PlacedSell> GdaxSellRest::PlaceSell(const SellOrder& sell) {
  auto placed = client_->PostOrder(GdaxSellOrder(sell));
  if (!placed) return net::Fail(std::move(placed.error()));
  PlacedSell made{placed->Id, std::nullopt};
  if (!placed->CreatedAt.IsZero()) made.made = placed->CreatedAt.Time;
  return made;
}

net::Result<std::vector<SeenSell>> GdaxSellRest::SellsSince(const std::string& product,
                                                            net::Clock::TimePoint since) {
  std::vector<SeenSell> sells;
  for (auto pager = client_->PageOrders("all"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(page.error());
    for (const gdax::GdaxOrder& order : *page) {
      if (order.Side != "sell" || order.ProductId != product) continue;
      sells.push_back(SeenSell{SeenSell::How::Listed, order.Id, order.ProductId, order.Size,
                               order.Price, order.CreatedAt.Time});
    }
    // Newest first: the rest is older still.
    if (page->empty() || page->back().CreatedAt.Time < since) break;
  }
  return sells;
}

net::Result<std::vector<gdax::GdaxFill>> GdaxSellRest::BuyFillsSince(net::Clock::TimePoint since) {
  auto products = adapter_.ProductIds(Client(client_));
  if (!products) return net::Fail(products.error());
  std::vector<gdax::GdaxFill> fills;
  for (const std::string& product : *products) {
    for (auto pager = client_->PageFills("", product); pager.More();) {
      auto page = pager.FetchPage();
      if (!page) return net::Fail(page.error());
      // Newest first: after a fill older than `since` the rest is older still.
      const bool reachedSince = page->empty() || page->back().CreatedAt.Time < since;
      for (gdax::GdaxFill& fill : *page) {
        if (fill.Side == "buy" && fill.CreatedAt.Time >= since) fills.push_back(std::move(fill));
      }
      if (reachedSince) break;
    }
  }
  return fills;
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
