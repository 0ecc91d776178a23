#include "model/cexio/sell_part.h"

#include <set>
#include <utility>

#include "cexio/client.h"
#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "model/cexio/archive_walk.h"
#include "model/cexio/past_orders.h"
#include "model/cexio/sell_part_current.h"
#include "model/currency.h"
#include "model/sell/poll_report.h"

namespace model {

namespace {

// Whether the archive record is of an order that was executed, in full or in part.
bool Executed(const cexio::Order& order) {
  return order.Status != "c";
}

}  // namespace

std::unique_ptr<PollPart> MakeCexIoSellPart(const Services& services) {
  if (services.api == net::ApiGeneration::v2018) return std::make_unique<CexIoSellPart>(services);
  return std::make_unique<CexIoCurrentSellPart>(services);
}

CexIoSellPart::CexIoSellPart(const Services& services) : services_(services) {}

CexIoSellPart::~CexIoSellPart() = default;

std::vector<std::string> CexIoSellPart::CredentialNames() const {
  return {"API key", "API secret", "CEX.IO username"};
}

void CexIoSellPart::SetCredentials(const std::vector<std::string>& answers) {
  const auto answer = [&](std::size_t i) {
    return i < answers.size() ? answers[i] : std::string();
  };
  net::Clock& clock = ClockOf(services_);
  client_ = std::make_unique<cexio::Client>(services_.endpoints[cexio::kRestEndpoint], answer(0),
                                            answer(1), answer(2), services_.http, clock);
  walk_ = std::make_unique<ArchiveWalk>(*client_, clock);
  walked_ = false;
}

net::Result<std::vector<PolledOrder>> CexIoSellPart::FetchOpen() {
  auto open = client_->OpenOrdersAll();
  if (!open) return net::Fail(std::move(open.error()));
  std::vector<PolledOrder> orders;
  orders.reserve(open->size());
  own_.clear();
  for (const cexio::Order& order : *open) {
    orders.push_back(PolledOrder{order.Id, NewOrderSide(order.Type),
                                 encodePair(order.Symbol1, order.Symbol2), order.Amount,
                                 order.Price, cexio::EncodeOrder(order)});
    own_.insert(orders.back().market);
  }
  return orders;
}

net::Result<std::vector<bool>> CexIoSellPart::WereExecuted(const std::vector<PolledOrder>& gone) {
  // An order found executed in its pair's archive was executed; one that is not there, or is
  // there as cancelled with nothing executed, was cancelled. The pairs read here are not asked
  // again for this pass's fills.
  std::set<std::string> markets;
  for (const PolledOrder& order : gone) markets.insert(order.market);
  auto archive = walk_->ReadNow(markets);
  if (!archive) return net::Fail(std::move(archive.error()));
  std::vector<bool> executed;
  executed.reserve(gone.size());
  for (const PolledOrder& order : gone) {
    const cexio::Order* found = archive->OrderById(order.id);
    executed.push_back(found != nullptr && Executed(*found));
  }
  return executed;
}

net::Result<std::vector<PolledFill>> CexIoSellPart::FetchFills() {
  // Orders cancelled after a part of them was executed count too: a buy that the ladder
  // cancelled while it was half filled still owes a sell for that half.
  cexio::Orders archive;
  if (!walked_) {
    auto every = walk_->ReadEvery();
    if (!every) return net::Fail(std::move(every.error()));
    archive = std::move(*every);
    walked_ = true;
  } else {
    // The pairs of sells sent since their pair was last read go first, with the user's own: a
    // sell whose answer was lost is tried again only once its pair shows no execution of it.
    std::set<std::string> hot = own_;
    hot.insert(sent_.begin(), sent_.end());
    archive = walk_->Walk(hot);
    for (const std::string& market : walk_->LastRead()) sent_.erase(market);
  }
  std::vector<PolledFill> fills;
  fills.reserve(archive.size());
  for (const cexio::Order& order : archive) {
    if (!Executed(order)) continue;
    // A part-executed record that does not say what remained is left for a later read to tell;
    // taken now, its identity would be spent on nothing.
    if (order.Status == "cd" && !order.Remains) continue;
    // The archive lists whole closed orders, never their parts: the order's id is the fill's
    // identity, and what was executed of it was executed at its limit price.
    const double executed = cexio::ExecutedAmount(order);
    fills.push_back(PolledFill{order.Id, order.Id,
                               executed > 0 ? NewOrderSide(order.Type) : OrderSide::None,
                               encodePair(order.Symbol1, order.Symbol2), executed, order.Price,
                               cexio::EncodeOrder(order)});
  }
  return fills;
}

net::Result<CatchUpHistory> CexIoSellPart::FetchHistory(net::Clock::TimePoint since) {
  auto open = client_->OpenOrdersAll();
  if (!open) return net::Fail(std::move(open.error()));
  auto closed = walk_->ReadClosedSince(
      std::chrono::floor<std::chrono::seconds>(since).time_since_epoch().count());
  if (!closed) return net::Fail(std::move(closed.error()));
  const auto at = [](std::optional<std::int64_t> seconds) -> std::optional<net::Clock::TimePoint> {
    if (!seconds) return std::nullopt;
    return net::Clock::TimePoint(std::chrono::seconds(*seconds));
  };
  return CexIoPastOrders(
      *open, *closed, since,
      CexIoOrderTimes{
          [&](const cexio::Order& order) { return at(cexio::TakenSeconds(order)); },
          [&](const cexio::Order& order) { return at(cexio::ArchiveSeconds(order.LastTxTime)); }});
}

net::Result<std::string> CexIoSellPart::PlaceSell(const std::string& market, double quantity,
                                                  double price) {
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  sent_.insert(market);
  auto placed =
      client_->PlaceOrder(pair->symbol1, pair->symbol2, cexio::Side::Sell, quantity, price);
  if (!placed) return net::Fail(std::move(placed.error()));
  return placed->Id;
}

bool CexIoSellPart::FillsCover(const std::string& market) const {
  return !walk_ || walk_->LastRead().contains(market);
}

std::optional<net::Error> CexIoSellPart::TakeFetchFailure() {
  return walk_ ? walk_->TakeError() : std::nullopt;
}

SellMinimum CexIoSellPart::Minimum(const std::string& market) {
  return {.amount = walk_ ? walk_->MinLotSize(market) : 0, .value = 0};
}

int CexIoSellPart::Precision(const std::string& market) {
  return CexIoPrecision(market);
}

Currency CexIoSellPart::BaseCurrency(const std::string& market) {
  // The base is the pair's first symbol, so it is known without asking the exchange, and a
  // failed request can never turn a held market into one that is sold in full.
  auto pair = decodePair(market);
  return pair ? NewCurrency(pair->symbol1) : Currency::None;
}

}  // namespace model
