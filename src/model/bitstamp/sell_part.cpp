#include "model/bitstamp/sell_part.h"

#include <cctype>
#include <utility>

#include "bitstamp/api.h"
#include "bitstamp/endpoint.h"
#include "bitstamp/make_api.h"
#include "empty/conv.h"
#include "model/market.h"

namespace model {

namespace {

// The open-order lists name the market as "BTC/EUR"; requests and transactions as "btceur".
std::string MarketName(std::string_view currencyPair) {
  std::string name;
  for (const char c : currencyPair) {
    if (c != '/') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return name;
}

// A transaction is known by its own "id"; one without an id by its whole record.
std::string FillKey(const bitstamp::Transaction& transaction,
                    const net::Result<std::string>& json) {
  if (const net::json::Value* id = transaction.Value().Find("id"); id != nullptr) {
    if (std::string text = empty::AsString(*id); !text.empty()) return "id:" + text;
  }
  return "record:" + (json ? *json : std::string());
}

}  // namespace

BitstampSellPart::BitstampSellPart(Exchange& adapter, const Services& services)
    : adapter_(adapter), services_(services), markets_(adapter.GetMarkets()) {}

BitstampSellPart::~BitstampSellPart() = default;

std::vector<std::string> BitstampSellPart::CredentialNames() const {
  return bitstamp::CredentialNames(services_.api);
}

void BitstampSellPart::SetCredentials(const std::vector<std::string>& answers) {
  client_ = bitstamp::MakeApi(services_.api, services_.endpoints[bitstamp::kRestEndpoint], answers,
                              services_.http, ClockOf(services_));
}

net::Result<std::vector<PolledOrder>> BitstampSellPart::FetchOpen() {
  auto open = client_->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  std::vector<PolledOrder> orders;
  orders.reserve(open->size());
  for (const bitstamp::Order& order : *open) {
    // Today's lists name the pair as "market" and keep "currency_pair" only while it lasts.
    const std::string& pair = order.CurrencyPair.empty() ? order.Market : order.CurrencyPair;
    orders.push_back(PolledOrder{order.Id, NewOrderSide(order.Side()), MarketName(pair),
                                 order.Amount, order.Price, bitstamp::EncodeOrder(order)});
  }
  return orders;
}

net::Result<std::vector<bool>> BitstampSellPart::WereExecuted(
    const std::vector<PolledOrder>& gone) {
  // An order with a transaction in the history was executed, at least in part.
  auto history = client_->GetUserTransactions();
  if (!history) return net::Fail(std::move(history.error()));
  std::vector<bool> executed;
  executed.reserve(gone.size());
  for (const PolledOrder& order : gone) executed.push_back(history->IndexByOrderId(order.id) >= 0);
  return executed;
}

net::Result<std::vector<PolledFill>> BitstampSellPart::FetchFills() {
  auto history = client_->GetUserTransactions();
  if (!history) return net::Fail(std::move(history.error()));
  std::vector<PolledFill> fills;
  for (const bitstamp::Transaction& transaction : *history) {
    // Deposits and withdrawals belong to no order.
    std::string orderId = transaction.OrderId();
    if (orderId.empty()) continue;
    auto json = bitstamp::EncodeTransaction(transaction);
    std::string key = FillKey(transaction, json);
    fills.push_back(PolledFill{std::move(key), std::move(orderId), NewOrderSide(transaction.Side()),
                               transaction.Market(), transaction.Amount(), transaction.Price(),
                               std::move(json)});
  }
  return fills;
}

net::Result<std::string> BitstampSellPart::PlaceSell(const std::string& market, double quantity,
                                                     double price) {
  auto placed = client_->SellLimitOrder(market, quantity, price);
  if (!placed) return net::Fail(std::move(placed.error()));
  return placed->Id;
}

int BitstampSellPart::Precision(const std::string& market) {
  // The adapter reads the precision from its table and never uses the client.
  return adapter_.GetPrec(Client{}, market);
}

Currency BitstampSellPart::BaseCurrency(const std::string& market) {
  return GetCurrency(markets_, market);
}

}  // namespace model
