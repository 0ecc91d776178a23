// The Bitstamp adapter. Every operation that sends requests with a client value first checks that
// the value holds a Bitstamp client. The commands' conversions between Bitstamp's records and the
// shared model are here; the sell loop's are in its part (sell_part.cpp).
#include "model/bitstamp/adapter.h"

#include <optional>
#include <utility>

#include "bitstamp/api.h"
#include "bitstamp/endpoint.h"
#include "bitstamp/make_api.h"
#include "bitstamp/product.h"
#include "model/aggregate.h"
#include "model/bitstamp/sell_part.h"
#include "model/client_value.h"
#include "model/credentials.h"
#include "model/currency.h"
#include "model/ladder_reconcile.h"
#include "model/sell/poll_sell.h"
#include "net/secret.h"
#include "pricing/decimal.h"

namespace model {

namespace {

// The precision of a market that is not in the table.
constexpr int kDefaultPrec = 8;

const bitstamp::Market* FindMarket(const std::string& name) {
  for (const auto& market : bitstamp::GetMarkets()) {
    if (market.Name == name) return &market;
  }
  return nullptr;
}

}  // namespace

Bitstamp::Bitstamp(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

std::shared_ptr<bitstamp::Api> Bitstamp::newClient(
    const std::vector<std::string>& credentials) const {
  return bitstamp::MakeApi(services_.api, services_.endpoints[bitstamp::kRestEndpoint], credentials,
                           services_.http, ClockOf(services_));
}

const ExchangeInfo& Bitstamp::GetInfo() const {
  return info_;
}

net::Result<Client> Bitstamp::GetClient(bool isPrivate) {
  if (!isPrivate) return Client(newClient({}));
  auto answers = AskCredentials(services_, bitstamp::CredentialNames(services_.api));
  if (!answers) return net::Fail(std::move(answers.error()));
  std::vector<std::string> credentials(answers->begin(), answers->end());
  auto client = newClient(credentials);
  for (std::string& credential : credentials) net::Wipe(credential);
  return Client(std::move(client));
}

std::vector<Market> Bitstamp::GetMarkets() {
  std::vector<Market> markets;
  for (const auto& row : bitstamp::GetMarkets()) {
    markets.push_back(Market{row.Name, NewCurrency(row.Base), NewCurrency(row.Quote)});
  }
  return markets;
}

bool Bitstamp::IsMarket(const std::string& name) {
  return FindMarket(name) != nullptr;
}

int Bitstamp::GetPrec(const Client&, const std::string& market) {
  const bitstamp::Market* row = FindMarket(market);
  return row == nullptr ? kDefaultPrec : row->Prec;
}

net::Result<double> Bitstamp::GetTicker(const std::string& market) {
  auto ticker = newClient({})->Ticker(market);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->Last;
}

net::Result<double> Bitstamp::Get24hHigh(const std::string& market) {
  auto ticker = newClient({})->Ticker(market);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->High;
}

net::Result<Book> Bitstamp::GetBook(const Client& client, const std::string& market, BookSide side,
                                    double agg) {
  auto* api = ClientOf<bitstamp::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto entries = api->OrderBookSide(
      market, side == BookSide::Asks ? bitstamp::BookSide::Asks : bitstamp::BookSide::Bids);
  if (!entries) return net::Fail(std::move(entries.error()));
  BookAggregator aggregator(agg);
  aggregator.Reserve(entries->size());
  for (const auto& entry : *entries) aggregator.Add(entry.Price(), entry.Size());
  return aggregator.Take();
}

net::Result<std::string> Bitstamp::Order(const Client& client, const model::Order& order) {
  auto* api = ClientOf<bitstamp::Api>(client);
  if (api == nullptr) return InvalidClient();
  // An order that is neither a buy nor a sell places nothing.
  if (order.Side != OrderSide::Buy && order.Side != OrderSide::Sell) return std::string("null");
  auto placed = order.Side == OrderSide::Buy
                    ? api->BuyLimitOrder(order.Market, order.Size, order.Price)
                    : api->SellLimitOrder(order.Market, order.Size, order.Price);
  if (!placed) return net::Fail(std::move(placed.error()));
  return bitstamp::EncodeOrder(*placed);
}

net::Result<Orders> Bitstamp::GetOpened(const Client& client, const std::string& market) {
  auto* api = ClientOf<bitstamp::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto open = api->GetOpenOrdersEx(market);
  if (!open) return net::Fail(std::move(open.error()));
  Orders orders;
  for (const auto& order : *open) {
    orders.push_back(
        model::Order{NewOrderSide(order.Side()), market, order.Amount, order.Price, {}});
  }
  return orders;
}

net::Result<Orders> Bitstamp::GetClosed(const Client& client, const std::string& market) {
  auto* api = ClientOf<bitstamp::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto history = api->GetUserTransactionsEx(market);
  if (!history) return net::Fail(std::move(history.error()));
  Orders orders;
  for (const auto& transaction : *history) {
    // Deposits and withdrawals belong to no order.
    if (transaction.OrderId().empty()) continue;
    orders.push_back(model::Order{NewOrderSide(transaction.Side()), transaction.Market(),
                                  transaction.Amount(), transaction.Price(),
                                  transaction.DateTime()});
  }
  return orders;
}

net::Status Bitstamp::Buy(const Client& client, const std::string& market, Book& book,
                          double size) {
  auto* api = ClientOf<bitstamp::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto open = api->GetOpenOrdersEx(market);
  if (!open) return net::Fail(std::move(open.error()));
  LadderReconcile ladder(book, size);
  const auto view = [](const bitstamp::Order& order) {
    return OpenOrder{order.Side() == "buy", order.Price, order.Amount};
  };
  // An order placed larger than the ladder's size and filled down below it is not the ladder's
  // to cancel. Today's lists say what each order was placed for; the 2018 ones only what is left
  // of it, so there, before the first cancel, the market's trades tell what each has filled.
  std::optional<bitstamp::Transactions> trades;
  const auto cancel = [&](const bitstamp::Order& order) -> net::Status {
    pricing::Decimal placed(order.AmountAtCreate.value_or(order.Amount));
    if (!order.AmountAtCreate) {
      if (!trades) {
        auto fetched = api->GetUserTransactionsEx(market);
        if (!fetched) return net::Fail(std::move(fetched.error()));
        trades = std::move(*fetched);
      }
      for (const auto& trade : *trades) {
        if (trade.OrderId() == order.Id) placed += pricing::Decimal(trade.Amount());
      }
    }
    if (pricing::Decimal(size) < placed) return {};
    return api->CancelOrder(order.Id);
  };
  if (auto reviewed = ladder.Review(*open, view, cancel); !reviewed) return reviewed;
  return ladder.PlaceRest([&](double price) { return api->BuyLimitOrder(market, size, price); });
}

// Bitstamp has no sandbox: `sandbox` is not used.
net::Status Bitstamp::Sell(double multiplier, const Markets& hold, std::int64_t level, bool,
                           const CatchUp& catchUp) {
  BitstampSellPart part(*this, services_);
  return RunPollingSell(services_, part, multiplier, hold, level, catchUp);
}

}  // namespace model
