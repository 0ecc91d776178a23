// The GDAX adapter. Every operation that sends requests with a client value first checks that
// the value holds a GDAX client. The commands' conversions between GDAX's records and the shared
// model are here; the sell loop's are in its own files (gdax_sell*.cpp).
#include "model/gdax/adapter.h"

#include <utility>

#include "gdax/client.h"
#include "gdax/endpoint.h"
#include "gdax/make_api.h"
#include "model/aggregate.h"
#include "model/client_value.h"
#include "model/credentials.h"
#include "model/currency.h"
#include "model/gdax/sell_run.h"
#include "model/ladder_reconcile.h"
#include "net/secret.h"

namespace model {

namespace {

// The precision of a market whose price step GDAX does not tell.
constexpr int kDefaultPrec = 5;

model::Order OrderOf(const gdax::GdaxOrder& order) {
  return model::Order{NewOrderSide(order.Side), order.ProductId, order.Size, order.Price,
                      order.CreatedAt.Time};
}

gdax::GdaxOrder LimitOrder(std::string side, const std::string& market, double size, double price) {
  gdax::GdaxOrder order;
  order.Type = "limit";
  order.Side = std::move(side);
  order.ProductId = market;
  order.Size = size;
  order.Price = price;
  return order;
}

}  // namespace

Gdax::Gdax(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

Gdax::~Gdax() = default;

std::shared_ptr<gdax::GdaxClient> Gdax::NewClient(std::string secret, std::string key,
                                                  std::string passphrase, bool sandbox) const {
  net::Clock& clock = ClockOf(services_);
  const std::string& url = sandbox ? services_.endpoints[gdax::kRestSandboxEndpoint]
                                   : services_.endpoints[gdax::kRestEndpoint];
  return gdax::MakeClient(services_.api, url, std::move(secret), std::move(key),
                          std::move(passphrase), services_.http, clock);
}

const ExchangeInfo& Gdax::GetInfo() const {
  return info_;
}

net::Result<Client> Gdax::GetClient(bool isPrivate) {
  if (!isPrivate) return Client(NewClient("", "", ""));
  auto answers = AskCredentials(services_, {"API secret", "API key", "GDAX passphrase"});
  if (!answers) return net::Fail(std::move(answers.error()));
  // Nothing could be signed with a secret that is not Base64: say so before any request.
  auto key = gdax::DecodeBase64((*answers)[0]);
  if (!key) return net::Fail(std::string(gdax::kBadSecret));
  net::Wipe(*key);
  return Client(
      NewClient(std::move((*answers)[0]), std::move((*answers)[1]), std::move((*answers)[2])));
}

net::Result<std::vector<Market>> Gdax::FetchMarkets(gdax::GdaxClient& client) const {
  auto products = client.FetchProducts();
  if (!products) return net::Fail(std::move(products.error()));
  std::vector<Market> markets;
  markets.reserve(products->size());
  for (const auto& product : *products) {
    if (!product.HasDecimalSizes()) {
      return net::Fail("gdax: product " + product.Id + ": sizes are not decimal numbers");
    }
    markets.push_back(
        Market{product.Id, NewCurrency(product.BaseCurrency), NewCurrency(product.QuoteCurrency)});
  }
  return markets;
}

std::vector<Market> Gdax::GetMarkets() {
  auto markets = FetchMarkets(*NewClient("", "", ""));
  return markets ? std::move(*markets) : std::vector<Market>{};
}

bool Gdax::IsMarket(const std::string& name) {
  auto products = NewClient("", "", "")->FetchProducts();
  if (!products) return false;
  for (const auto& product : *products) {
    if (product.Id == name) return true;
  }
  return false;
}

const std::vector<gdax::GdaxProduct>* Gdax::getProducts(const Client& client) {
  if (products_) return &*products_;
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return nullptr;
  auto products = api->FetchProducts();
  if (!products) return nullptr;
  products_ = std::move(*products);
  return &*products_;
}

net::Result<std::vector<std::string>> Gdax::ProductIds(const Client& client) {
  const auto* products = getProducts(client);
  if (products == nullptr) return net::Fail("gdax: the product list cannot be had");
  std::vector<std::string> ids;
  for (const auto& product : *products) ids.push_back(product.Id);
  return ids;
}

int Gdax::GetPrec(const Client& client, const std::string& market) {
  const auto* products = getProducts(client);
  if (products == nullptr) return kDefaultPrec;
  for (const auto& product : *products) {
    if (product.Id != market) continue;
    if (auto prec = gdax::IncrementPrecision(product.QuoteIncrement)) return *prec;
  }
  return kDefaultPrec;
}

net::Result<double> Gdax::GetTicker(const std::string& market) {
  auto ticker = NewClient("", "", "")->FetchTicker(market);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->Price;
}

net::Result<double> Gdax::Get24hHigh(const std::string& market) {
  auto stats = NewClient("", "", "")->FetchStats(market);
  if (!stats) return net::Fail(std::move(stats.error()));
  return stats->High;
}

net::Result<Book> Gdax::GetBook(const Client& client, const std::string& market, BookSide side,
                                double agg) {
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return InvalidClient();
  // The full book, one entry per order; only the asked side is read.
  auto entries = api->FetchBookSide(
      market, 3, side == BookSide::Asks ? gdax::GdaxBookSide::Asks : gdax::GdaxBookSide::Bids);
  if (!entries) return net::Fail(std::move(entries.error()));
  BookAggregator aggregator(agg);
  aggregator.Reserve(entries->size());
  for (const auto& entry : *entries) aggregator.Add(entry.Price, entry.Size);
  return aggregator.Take();
}

net::Result<std::string> Gdax::Order(const Client& client, const model::Order& order) {
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return InvalidClient();
  auto placed = api->PostOrder(
      LimitOrder(std::string(String(order.Side)), order.Market, order.Size, order.Price));
  if (!placed) return net::Fail(std::move(placed.error()));
  return gdax::EncodeOrder(*placed);
}

net::Result<Orders> Gdax::GetOpened(const Client& client, const std::string& market) {
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return InvalidClient();
  Orders orders;
  for (auto pager = api->PageOrders("open"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(std::move(page.error()));
    for (const auto& order : *page) {
      if (order.ProductId == market) orders.push_back(OrderOf(order));
    }
  }
  return orders;
}

net::Result<Orders> Gdax::GetClosed(const Client& client, const std::string& market) {
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return InvalidClient();
  Orders orders;
  for (auto pager = api->PageFills("", market); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(std::move(page.error()));
    for (const auto& fill : *page) {
      orders.push_back(model::Order{NewOrderSide(fill.Side), fill.ProductId, fill.Size, fill.Price,
                                    fill.CreatedAt.Time});
    }
  }
  return orders;
}

net::Status Gdax::Buy(const Client& client, const std::string& market, Book& book, double size) {
  auto* api = ClientOf<gdax::GdaxClient>(client);
  if (api == nullptr) return InvalidClient();
  LadderReconcile ladder(book, size);
  // The open orders of every market; each page is reviewed before the next is asked for.
  const auto view = [&market](const gdax::GdaxOrder& order) {
    return OpenOrder{order.ProductId == market && order.Side == "buy", order.Price, order.Size};
  };
  const auto cancel = [api](const gdax::GdaxOrder& order) { return api->DeleteOrder(order.Id); };
  for (auto pager = api->PageOrders("open"); pager.More();) {
    auto page = pager.FetchPage();
    if (!page) return net::Fail(std::move(page.error()));
    if (auto reviewed = ladder.Review(*page, view, cancel); !reviewed) return reviewed;
  }
  return ladder.PlaceRest(
      [&](double price) { return api->PostOrder(LimitOrder("buy", market, size, price)); });
}

net::Status Gdax::Sell(double multiplier, const Markets& hold, std::int64_t level, bool sandbox) {
  return RunGdaxSell(services_, *this, multiplier, hold, level, sandbox);
}

}  // namespace model
