#include "model/bitstamp/sell_part.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "bitstamp/api.h"
#include "bitstamp/endpoint.h"
#include "bitstamp/make_api.h"
#include "empty/conv.h"
#include "model/bitstamp/history_reader.h"
#include "model/market.h"
#include "pricing/decimal.h"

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
  lastListed_.clear();
  const std::optional<std::uint64_t> above =
      read_ ? std::optional(marks_[1].value_or(0)) : std::nullopt;
  for (const bitstamp::Order& order : *open) {
    // Today's lists name the pair as "market" and keep "currency_pair" only while it lasts.
    const std::string& pair = order.CurrencyPair.empty() ? order.Market : order.CurrencyPair;
    orders.push_back(PolledOrder{order.Id, NewOrderSide(order.Side()), MarketName(pair),
                                 order.Amount, order.Price, bitstamp::EncodeOrder(order)});
    listedAbove_.insert_or_assign(order.Id, above);
    lastListed_.push_back(order.Id);
  }
  return orders;
}

std::optional<std::uint64_t> BitstampSellPart::Floor() const {
  if (!read_) return std::nullopt;
  return marks_[0].value_or(marks_[1].value_or(0));
}

void BitstampSellPart::Mark(const HistoryRead& read) {
  if (!read_) {
    // The orders listed before the first read may have traded just before it, within its page.
    for (auto& [id, above] : listedAbove_) {
      if (!above) above = read.lowest.value_or(0);
    }
    read_ = true;
  }
  marks_[0] = marks_[1];
  if (read.newest && (!marks_[1] || *read.newest > *marks_[1])) marks_[1] = read.newest;
}

net::Result<std::vector<bool>> BitstampSellPart::WereExecuted(
    const std::vector<PolledOrder>& gone) {
  // An order with a transaction in the history was executed, at least in part. Its last
  // transaction came after the last fetch that listed it open, so the history is read back to
  // the newest transaction known then.
  std::optional<std::uint64_t> floor;
  for (const PolledOrder& order : gone) {
    const auto listed = listedAbove_.find(order.id);
    const std::uint64_t above =
        listed != listedAbove_.end() && listed->second ? *listed->second : marks_[1].value_or(0);
    floor = floor ? std::min(*floor, above) : above;
  }
  auto history = ReadHistoryBack(*client_, floor);
  if (!history) return net::Fail(std::move(history.error()));
  std::vector<bool> executed;
  executed.reserve(gone.size());
  for (const PolledOrder& order : gone) {
    executed.push_back(history->transactions.IndexByOrderId(order.id) >= 0);
  }
  // The loop now compares the latest open list: only its orders can leave it next.
  std::erase_if(listedAbove_, [&](const auto& entry) {
    return std::find(lastListed_.begin(), lastListed_.end(), entry.first) == lastListed_.end();
  });
  return executed;
}

net::Result<std::vector<PolledFill>> BitstampSellPart::FetchFills() {
  auto history = ReadHistoryBack(*client_, Floor());
  if (!history) return net::Fail(std::move(history.error()));
  Mark(*history);
  std::vector<PolledFill> fills;
  for (const bitstamp::Transaction& transaction : history->transactions) {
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

net::Result<CatchUpHistory> BitstampSellPart::FetchHistory(net::Clock::TimePoint since) {
  auto open = client_->GetOpenOrders();
  if (!open) return net::Fail(std::move(open.error()));
  auto history = ReadHistorySince(*client_, since);
  if (!history) return net::Fail(std::move(history.error()));
  CatchUpHistory past;
  // What each sell order executed, and its first execution's time, which stands for its placing
  // time once it has left the open list: the history keeps no placing time.
  struct Executed {
    pricing::Decimal amount;
    net::Clock::TimePoint first = net::Clock::TimePoint::max();
    std::string market;
    double price = 0;
  };
  std::map<std::string, Executed> executed;
  for (const bitstamp::Transaction& transaction : history->transactions) {
    std::string orderId = transaction.OrderId();
    if (orderId.empty()) continue;
    const auto time = transaction.DateTime();
    if (transaction.Side() == "sell") {
      Executed& sell = executed[orderId];
      sell.amount += pricing::Decimal(transaction.Amount());
      sell.first = std::min(sell.first, time);
      sell.market = transaction.Market();
      // Every execution got the limit or better: the lowest price bounds the limit.
      if (sell.price == 0 || transaction.Price() < sell.price) sell.price = transaction.Price();
      continue;
    }
    if (transaction.Side() != "buy" || time < since) continue;
    auto json = bitstamp::EncodeTransaction(transaction);
    const std::optional<std::uint64_t> id = transaction.Id();
    past.buys.push_back(PastBuy{FillKey(transaction, json), std::move(orderId),
                                id ? std::to_string(*id) : std::string(), transaction.Market(),
                                transaction.Amount(), transaction.Price(), time});
  }
  for (const bitstamp::Order& order : *open) {
    if (order.Side() != "sell") continue;
    const std::string& pair = order.CurrencyPair.empty() ? order.Market : order.CurrencyPair;
    // A sell whose time cannot be read counts as placed after every fill: left out, the fill it
    // answers would be sold a second time.
    net::Clock::TimePoint placed{};
    if (!bitstamp::ParseDateTime(order.DateTime, placed)) placed = net::Clock::TimePoint::max();
    // Today's lists say what the order was placed for; 2018's only what is left of it.
    pricing::Decimal amount(order.AmountAtCreate.value_or(order.Amount));
    const auto found = executed.find(order.Id);
    if (found != executed.end()) {
      if (!order.AmountAtCreate) amount += found->second.amount;
      executed.erase(found);
    }
    past.sells.push_back(
        PastSell{order.Id, MarketName(pair), amount.ToDouble(), order.Price, false, placed});
  }
  // An executed sell's transactions give the price it got, which is its limit or better.
  for (auto& [id, sell] : executed) {
    past.sells.push_back(
        PastSell{id, sell.market, sell.amount.ToDouble(), sell.price, true, sell.first});
  }
  return past;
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
