/*
 * Carries out the loop's REST calls on one shared client and turns its pages and orders into what
 * the engine works with. Errors go back to the caller unreported. OpenOrders and SellsSince walk
 * the pages themselves and fail as a whole, while FillsOf and OrdersOf read one page and return
 * its cursor, so a caller can resume after a failure.
 */
#include "model/gdax/sell_rest.h"

#include "gdax/client_oid.h"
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
    // The pages read so far are dropped, so that a part of the list is never taken for all of it.
    if (!page) return net::Fail(page.error());
    open.insert(open.end(), page->begin(), page->end());
  }
  return open;
}

net::Result<PlacedSell> GdaxSellRest::PlaceSell(const SellOrder& sell) {
  gdax::GdaxOrder order = GdaxSellOrder(sell);
  // Today's exchange finds an order by the client_oid it was placed with: after a lost reply one
  // look tells whether the sell stands. Not found, the outcome stays unknown, and the engine's
  // own look at the listed sells follows as under 2018.
  const bool findable = client_->Speaks() == gdax::Protocol::current;
  if (findable) order.ClientOid = gdax::NewClientOid();
  auto placed = client_->PostOrder(order);
  // A refusal is a definite no, so nothing is looked for. If the look fails too, the error
  // returned is still that of the post.
  if (!placed && findable && !placed.error().refused) {
    if (auto found = client_->FetchOrderByClientOid(order.ClientOid)) placed = std::move(found);
  }
  if (!placed) return net::Fail(std::move(placed.error()));
  PlacedSell made{placed->Id, std::nullopt};
  // Without a time from GDAX `made` stays empty, rather than holding a zero time that would pass
  // for a very old sell.
  if (!placed->CreatedAt.IsZero()) made.made = placed->CreatedAt.Time;
  return made;
}

net::Result<std::vector<SeenSell>> GdaxSellRest::SellsSince(const std::string& product,
                                                            net::Clock::TimePoint since) {
  std::vector<SeenSell> sells;
  for (auto pager = client_->PageOrders("all"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(page.error());
    // The whole page is taken before its age is checked: with `since` 12:00, a page holding sells
    // of 12:05 and 11:50 yields both, then ends the walk. Callers that need the exact limit must
    // compare times themselves.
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

net::Result<GdaxSellRest::FillPage> GdaxSellRest::FillsOf(const std::string& product,
                                                          const std::string& after) {
  auto pager = client_->PageFills("", product);
  // The cursor must be set before the fetch; After() and More() are read once the page is in.
  if (!after.empty()) pager.StartAfter(after);
  auto page = pager.FetchPage();
  if (!page) return net::Fail(page.error());
  return FillPage{std::move(*page), pager.After(), pager.More()};
}

net::Result<GdaxSellRest::OrderPage> GdaxSellRest::OrdersOf(const std::string& status,
                                                            const std::string& after) {
  auto pager = client_->PageOrders(status);
  if (!after.empty()) pager.StartAfter(after);
  auto page = pager.FetchPage();
  if (!page) return net::Fail(page.error());
  return OrderPage{std::move(*page), pager.After(), pager.More()};
}

int GdaxSellRest::Precision(const std::string& product) {
  return adapter_.GetPrec(Client(client_), product);
}

Currency GdaxSellRest::BaseCurrency(const std::string& product) {
  auto markets = adapter_.FetchMarkets(*client_);
  // The error is dropped, so None must be read as unknown.
  if (!markets) return Currency::None;
  return GetCurrency(*markets, product);
}

}  // namespace model
