// The REST calls of the GDAX sell loop, on one client whose kept-alive connection they share:
// the order lookup, the look at the fills after a reconnection, and, as the owed-sell engine's
// desk, the product list (the adapter's, fetched once when the loop starts and kept), placing a
// sell, and the look for a sell that a failed request may have placed after all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/fill.h"
#include "gdax/order.h"
#include "model/currency.h"
#include "model/gdax/adapter.h"
#include "model/sell/sell_desk.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

class GdaxSellRest final : public SellDesk {
 public:
  // `client` carries the user's credentials; `adapter` must outlive this.
  GdaxSellRest(Gdax& adapter, std::shared_ptr<gdax::GdaxClient> client)
      : adapter_(adapter), client_(std::move(client)) {}

  // Fetches the product list unless it is known, which also opens the connection that the
  // calls after share.
  void Warm();
  // The user's order `id`.
  net::Result<gdax::GdaxOrder> FetchOrder(const std::string& id);
  // The user's open orders of every product, every page of them.
  net::Result<std::vector<gdax::GdaxOrder>> OpenOrders();
  // Places the limit sell `sell`, at most once. Under today's protocol a lost reply is followed
  // by one look for the order by its client_oid, which a sell that stands is returned from.
  net::Result<PlacedSell> PlaceSell(const SellOrder& sell) override;
  // GDAX's orders are looked at on request: the feed shows only what is the user's news.
  bool LooksOnRequest() const override { return true; }
  // The user's sell orders of `product`, of every status, newest first, back to `since` at least
  // (orders of all products are listed, page after page, until one is older than `since`).
  net::Result<std::vector<SeenSell>> SellsSince(const std::string& product,
                                                net::Clock::TimePoint since) override;
  // One page of the user's fills of `product`, newest first: the newest page when `after` is
  // empty, else the page after that cursor. `after` of the result is the cursor of the page
  // after it, and `more` whether there is one.
  struct FillPage {
    std::vector<gdax::GdaxFill> fills;
    std::string after;
    bool more = false;
  };
  net::Result<FillPage> FillsOf(const std::string& product, const std::string& after);
  // One page of the user's orders of `status` ("all" for every one), newest first, as FillsOf.
  struct OrderPage {
    std::vector<gdax::GdaxOrder> orders;
    std::string after;
    bool more = false;
  };
  net::Result<OrderPage> OrdersOf(const std::string& status, const std::string& after);
  // Decimal places of the product's prices: the adapter's GetPrec with this client.
  int Precision(const std::string& product) override;
  // The product's base currency from a freshly fetched list; None when it cannot be told.
  Currency BaseCurrency(const std::string& product) override;

 private:
  Gdax& adapter_;
  std::shared_ptr<gdax::GdaxClient> client_;
};

}  // namespace model
