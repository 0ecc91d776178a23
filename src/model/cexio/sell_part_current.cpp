#include "model/cexio/sell_part_current.h"

#include <algorithm>
#include <set>
#include <utility>

#include "cexio/current_client.h"
#include "cexio/endpoint.h"
#include "cexio/make_api.h"
#include "model/cexio/adapter.h"
#include "model/cexio/archive_window.h"
#include "model/cexio/past_orders.h"
#include "model/currency.h"

namespace model {

namespace {

constexpr auto kListAgain = std::chrono::hours(1);
// A look back at the start reads the archive's whole year (a day short, for a CEX.IO clock a
// little ahead), at most this many pages of CEX.IO's 1000 orders.
constexpr std::int64_t kLookBackMs = 364LL * 24 * 60 * 60 * 1000;
constexpr std::size_t kArchivePageSize = 1000;
constexpr int kLookBackPages = 100;

// Whether the closed order was executed, in full or in part.
bool Executed(const cexio::Order& order) {
  return order.Status == "d" || (order.Status == "cd" && cexio::ExecutedAmount(order) > 0);
}

}  // namespace

CexIoCurrentSellPart::CexIoCurrentSellPart(const Services& services) : services_(services) {}

CexIoCurrentSellPart::~CexIoCurrentSellPart() = default;

std::vector<std::string> CexIoCurrentSellPart::CredentialNames() const {
  return cexio::CredentialNames(net::ApiGeneration::current);
}

void CexIoCurrentSellPart::SetCredentials(const std::vector<std::string>& answers) {
  const auto answer = [&](std::size_t i) {
    return i < answers.size() ? answers[i] : std::string();
  };
  net::Clock& clock = ClockOf(services_);
  client_ =
      std::make_unique<cexio::CurrentClient>(services_.endpoints[cexio::kRestEndpoint], answer(0),
                                             answer(1), answer(2), services_.http, clock);
  window_ = std::make_unique<ArchiveWindow>(*client_, clock);
  takenAt_.clear();
  reading_.reset();
  pairs_.clear();
  listedAt_.reset();
}

net::Result<std::vector<PolledOrder>> CexIoCurrentSellPart::FetchOpen() {
  auto open = client_->OpenOrdersAll();
  if (!open) return net::Fail(std::move(open.error()));
  std::vector<PolledOrder> orders;
  orders.reserve(open->size());
  for (const cexio::Order& order : *open) {
    orders.push_back(PolledOrder{order.Id, NewOrderSide(order.Type),
                                 encodePair(order.Symbol1, order.Symbol2), order.Amount,
                                 order.Price, cexio::EncodeOrder(order)});
    takenAt_.insert_or_assign(order.Id, order.CreatedMs);
  }
  return orders;
}

net::Result<std::vector<bool>> CexIoCurrentSellPart::WereExecuted(
    const std::vector<PolledOrder>& gone) {
  if (gone.empty()) return std::vector<bool>();
  for (const PolledOrder& order : gone) {
    const auto taken = takenAt_.find(order.id);
    window_->Expect(order.id, taken != takenAt_.end() ? taken->second : 0);
  }
  auto read = window_->Read();
  if (!read) return net::Fail(std::move(read.error()));
  // An order that is not in the archive, or is there with nothing executed, was cancelled.
  std::vector<bool> executed;
  executed.reserve(gone.size());
  for (const PolledOrder& order : gone) {
    const auto found = std::ranges::find(*read, order.id, &cexio::Order::Id);
    executed.push_back(found != read->end() && Executed(*found));
    takenAt_.erase(order.id);
  }
  reading_ = std::move(*read);
  return executed;
}

net::Result<std::vector<PolledFill>> CexIoCurrentSellPart::FetchFills() {
  ListPairs();
  cexio::Orders archive;
  if (reading_) {
    archive = std::move(*reading_);
    reading_.reset();
  } else {
    auto read = window_->Read();
    if (!read) return net::Fail(std::move(read.error()));
    archive = std::move(*read);
  }
  // The archive lists whole closed orders, never their parts: the order's id is the fill's
  // identity, and what was executed of it was executed at its limit price. Orders cancelled after
  // a part was executed count too: a buy the ladder cancelled half filled still owes a sell.
  std::vector<PolledFill> fills;
  fills.reserve(archive.size());
  for (const cexio::Order& order : archive) {
    if (!Executed(order)) continue;
    fills.push_back(PolledFill{
        order.Id, order.Id, NewOrderSide(order.Type), encodePair(order.Symbol1, order.Symbol2),
        cexio::ExecutedAmount(order), order.Price, cexio::EncodeOrder(order)});
  }
  return fills;
}

std::optional<net::Error> CexIoCurrentSellPart::TakeFetchFailure() {
  return std::exchange(listFailure_, std::nullopt);
}

net::Result<CatchUpHistory> CexIoCurrentSellPart::FetchHistory(net::Clock::TimePoint since) {
  auto open = client_->OpenOrdersAll();
  if (!open) return net::Fail(std::move(open.error()));
  // The archive picks orders by when CEX.IO took them, and a buy taken long ago may have filled
  // within the window: the look reads the whole year the archive keeps.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               ClockOf(services_).Now().time_since_epoch())
                               .count();
  const std::int64_t from = now - kLookBackMs;
  cexio::Orders closed;
  std::set<std::string> ids;
  for (int page = 0;; ++page) {
    if (page == kLookBackPages) {
      return net::Fail("cexio: the archive of the last year has more than " +
                       std::to_string(kLookBackPages) + " pages");
    }
    auto read = client_->ArchivePage(from, page);
    if (!read) return net::Fail(std::move(read.error()));
    const std::size_t size = read->size();
    // A page boundary that moved while the pages were read lists an order twice.
    for (cexio::Order& order : *read) {
      if (ids.insert(order.Id).second) closed.push_back(std::move(order));
    }
    if (size < kArchivePageSize) break;
  }
  const auto at = [](std::int64_t ms) -> std::optional<net::Clock::TimePoint> {
    if (ms <= 0) return std::nullopt;
    return net::Clock::TimePoint(std::chrono::milliseconds(ms));
  };
  return CexIoPastOrders(*open, closed, since,
                         CexIoOrderTimes{[&](const cexio::Order& o) { return at(o.CreatedMs); },
                                         [&](const cexio::Order& o) { return at(o.UpdatedMs); }});
}

net::Result<std::string> CexIoCurrentSellPart::PlaceSell(const std::string& market, double quantity,
                                                         double price) {
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto placed =
      client_->PlaceOrder(pair->symbol1, pair->symbol2, cexio::Side::Sell, quantity, price);
  // A reply that was lost leaves the order unknown: one look by its clientOrderId tells whether
  // it stands. Not found, the outcome stays unknown and the loop's own look follows.
  if (!placed && !placed.error().refused && !client_->LastClientOrderId().empty()) {
    auto found = client_->OrderByClientId(client_->LastClientOrderId());
    if (found && *found) return (*found)->Id;
  }
  if (!placed) return net::Fail(std::move(placed.error()));
  return placed->Id;
}

int CexIoCurrentSellPart::Precision(const std::string& market) {
  const auto listed = pairs_.find(market);
  if (listed != pairs_.end() && listed->second.PricePrecision >= 0) {
    return listed->second.PricePrecision;
  }
  return CexIoPrecision(market);
}

Currency CexIoCurrentSellPart::BaseCurrency(const std::string& market) {
  // The base is the pair's first symbol, known without asking the exchange.
  auto pair = decodePair(market);
  return pair ? NewCurrency(pair->symbol1) : Currency::None;
}

SellMinimum CexIoCurrentSellPart::Minimum(const std::string& market) {
  const auto listed = pairs_.find(market);
  if (listed == pairs_.end()) return {};
  return {.amount = listed->second.MinLotSize, .value = listed->second.MinValue};
}

void CexIoCurrentSellPart::ListPairs() {
  net::Clock& clock = ClockOf(services_);
  if (listedAt_ && clock.Steady() - *listedAt_ < kListAgain) return;
  auto listed = client_->CurrencyLimits();
  if (!listed) {
    listFailure_ = std::move(listed.error());
    return;
  }
  listedAt_ = clock.Steady();
  pairs_.clear();
  for (cexio::Pair& pair : *listed) {
    pairs_.insert_or_assign(encodePair(pair.Symbol1, pair.Symbol2), std::move(pair));
  }
}

}  // namespace model
