// The Bittrex adapter. Every operation that sends requests with a client value first checks that
// the value holds a Bittrex client; the conversions between Bittrex's records and the shared model
// are here and in the sell part, nowhere else.
#include "model/bittrex/adapter.h"

#include <utility>

#include "bittrex/client.h"
#include "bittrex/endpoint.h"
#include "model/aggregate.h"
#include "model/bittrex/sell_part.h"
#include "model/client_value.h"
#include "model/credentials.h"
#include "model/currency.h"
#include "model/ladder_reconcile.h"
#include "model/sell/poll_sell.h"
#include "net/secret.h"

namespace model {

namespace {

// Bittrex prices have 8 decimals in every market.
constexpr int kPrec = 8;
// The depth asked of the order book: as deep as Bittrex goes (sent as 100).
constexpr int kBookDepth = 10000;

// One Order per order of `market` in `list`, each from its detail; `closed` picks the detail's
// "Closed" as the time rather than "Opened". The first failure ends the whole list.
net::Result<Orders> Detailed(bittrex::BittrexClient& api, const bittrex::bittrexOrders& list,
                             const std::string& market, bool closed) {
  Orders orders;
  for (const auto& listed : list) {
    if (listed.Exchange != market) continue;
    auto detail = api.GetOrder(listed.OrderUuid);
    if (!detail) return net::Fail(std::move(detail.error()));
    auto when = bittrex::ParseTime(closed ? detail->Closed : detail->Opened);
    if (!when) return net::Fail(std::move(when.error()));
    orders.push_back(model::Order{SideOf(detail->Type), detail->Exchange, detail->Quantity,
                                  detail->Limit, *when});
  }
  return orders;
}

}  // namespace

OrderSide SideOf(std::string_view orderType) {
  if (orderType == "LIMIT_BUY") return OrderSide::Buy;
  if (orderType == "LIMIT_SELL") return OrderSide::Sell;
  return OrderSide::None;
}

Bittrex::Bittrex(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

std::shared_ptr<bittrex::BittrexClient> Bittrex::NewClient(std::string key,
                                                           std::string secret) const {
  net::Clock& clock = ClockOf(services_);
  return std::make_shared<bittrex::BittrexClient>(services_.endpoints[bittrex::kRestEndpoint],
                                                  std::move(key), std::move(secret), services_.http,
                                                  clock);
}

const ExchangeInfo& Bittrex::GetInfo() const {
  return info_;
}

net::Result<Client> Bittrex::GetClient(bool isPrivate) {
  if (!isPrivate) return Client(NewClient("", ""));
  auto answers = AskCredentials(services_, {"API key", "API secret"});
  if (!answers) return net::Fail(std::move(answers.error()));
  return Client(NewClient(std::move((*answers)[0]), std::move((*answers)[1])));
}

std::vector<Market> Bittrex::GetMarkets() {
  std::vector<Market> markets;
  auto listed = NewClient("", "")->GetMarkets();
  if (!listed) return markets;
  markets.reserve(listed->size());
  for (const auto& row : *listed) {
    markets.push_back(
        Market{row.MarketName, NewCurrency(row.MarketCurrency), NewCurrency(row.BaseCurrency)});
  }
  return markets;
}

bool Bittrex::IsMarket(const std::string& name) {
  auto listed = NewClient("", "")->GetMarkets();
  if (!listed) return false;
  for (const auto& row : *listed) {
    if (row.MarketName == name) return true;
  }
  return false;
}

int Bittrex::GetPrec(const Client&, const std::string&) {
  return kPrec;
}

net::Result<double> Bittrex::GetTicker(const std::string& market) {
  auto ticker = NewClient("", "")->GetTicker(market);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->Last;
}

net::Result<double> Bittrex::Get24hHigh(const std::string& market) {
  auto summaries = NewClient("", "")->GetMarketSummary(market);
  if (!summaries) return net::Fail(std::move(summaries.error()));
  // A summary list without a summary has no high to give; 0 would read as a price.
  if (summaries->empty()) return net::Fail("market " + market + " has no summary");
  return summaries->front().High;
}

net::Result<Book> Bittrex::GetBook(const Client& client, const std::string& market, BookSide side,
                                   double agg) {
  auto* api = ClientOf<bittrex::BittrexClient>(client);
  if (api == nullptr) return InvalidClient();
  auto entries = api->GetOrderBook(market, side == BookSide::Asks ? "sell" : "buy", kBookDepth);
  if (!entries) return net::Fail(std::move(entries.error()));
  BookAggregator aggregator(agg);
  aggregator.Reserve(entries->size());
  for (const auto& entry : *entries) aggregator.Add(entry.Rate, entry.Quantity);
  return aggregator.Take();
}

net::Result<std::string> Bittrex::Order(const Client& client, const model::Order& order) {
  auto* api = ClientOf<bittrex::BittrexClient>(client);
  if (api == nullptr) return InvalidClient();
  // An order that is neither a buy nor a sell places nothing.
  if (order.Side != OrderSide::Buy && order.Side != OrderSide::Sell) return std::string("null");
  auto uuid = order.Side == OrderSide::Buy ? api->BuyLimit(order.Market, order.Size, order.Price)
                                           : api->SellLimit(order.Market, order.Size, order.Price);
  if (!uuid) return net::Fail(std::move(uuid.error()));
  auto detail = api->GetOrder(*uuid);
  if (!detail) return net::Fail(std::move(detail.error()));
  return bittrex::EncodeOrderDetail(*detail);
}

net::Result<Orders> Bittrex::GetOpened(const Client& client, const std::string& market) {
  auto* api = ClientOf<bittrex::BittrexClient>(client);
  if (api == nullptr) return InvalidClient();
  auto open = api->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  return Detailed(*api, *open, market, false);
}

net::Result<Orders> Bittrex::GetClosed(const Client& client, const std::string& market) {
  auto* api = ClientOf<bittrex::BittrexClient>(client);
  if (api == nullptr) return InvalidClient();
  auto history = api->GetOrderHistory();
  if (!history) return net::Fail(std::move(history.error()));
  return Detailed(*api, *history, market, true);
}

net::Status Bittrex::Buy(const Client& client, const std::string& market, Book& book, double size) {
  auto* api = ClientOf<bittrex::BittrexClient>(client);
  if (api == nullptr) return InvalidClient();
  auto open = api->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  LadderReconcile ladder(book, size);
  // The list holds every market's orders.
  const auto view = [&market](const bittrex::BittrexOrder& order) {
    return OpenOrder{order.Exchange == market && order.OrderType == "LIMIT_BUY", order.Limit,
                     order.Quantity};
  };
  const auto cancel = [api](const bittrex::BittrexOrder& order) {
    return api->Cancel(order.OrderUuid);
  };
  if (auto reviewed = ladder.Review(*open, view, cancel); !reviewed) return reviewed;
  return ladder.PlaceRest([&](double price) { return api->BuyLimit(market, size, price); });
}

// Bittrex has no sandbox: `sandbox` is not used.
net::Status Bittrex::Sell(double multiplier, const Markets& hold, std::int64_t level, bool,
                          const CatchUp& catchUp) {
  BittrexSellPart part(*this, services_);
  return RunPollingSell(services_, part, multiplier, hold, level, catchUp);
}

}  // namespace model
