// The CEX.IO adapter. Every operation that sends requests with a client value first checks that
// the value holds a CEX.IO client, then decodes the market name; the conversions between CEX.IO's
// records and the shared model are here and in the sell loop's part, nowhere else.
#include "model/cexio/adapter.h"

#include <utility>

#include "cexio/api.h"
#include "cexio/endpoint.h"
#include "cexio/make_api.h"
#include "model/aggregate.h"
#include "model/cexio/sell_part.h"
#include "model/client_value.h"
#include "model/credentials.h"
#include "model/currency.h"
#include "model/ladder_reconcile.h"
#include "model/sell/poll_sell.h"
#include "net/secret.h"

namespace model {

namespace {

// Keeps the sequence of the records and labels each with the market name the caller passed, not
// with a pair read from the record. A caller that asks for "BTC-USD-X" therefore gets the orders
// of BTC and USD under the name "BTC-USD-X".
model::Orders ToOrders(const cexio::Orders& orders, const std::string& market) {
  model::Orders result;
  result.reserve(orders.size());
  for (const cexio::Order& order : orders) {
    result.push_back(model::Order{NewOrderSide(order.Type), market, order.Amount, order.Price, {}});
  }
  return result;
}

}  // namespace

// decodePair undoes this only while symbol1 and symbol2 hold no hyphen: "A-B" and "C" give
// "A-B-C", which decodes to "A" and "B".
std::string encodePair(std::string_view symbol1, std::string_view symbol2) {
  std::string name(symbol1);
  name += '-';
  name += symbol2;
  return name;
}

// Only the hyphen is checked, not the symbols: "BTC-" passes with an empty symbol2, and letter
// case is kept as given.
net::Result<CexIoPair> decodePair(const std::string& market) {
  const std::size_t first = market.find('-');
  if (first == std::string::npos) return net::Fail("Invalid market pair: " + market);
  const std::size_t second = market.find('-', first + 1);
  // The second count is the distance between the hyphens: "BTC-USD-X" has them at 3 and 7, so
  // three characters from 4 give "USD". With one hyphen npos takes the rest of the name.
  return CexIoPair{market.substr(0, first),
                   market.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                        : second - first - 1)};
}

int CexIoPrecision(const std::string& market) {
  auto pair = decodePair(market);
  if (!pair) return 8;
  if (pair->symbol1 == "BTC") return 2;
  // ETH-USD gets 4 here, while ETH-BTC falls through to 8.
  if (pair->symbol1 == "ETH" && pair->symbol2 != "BTC") return 4;
  return 8;
}

CexIo::CexIo(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

// The public reads call this anew each time and without credentials, so they need no client value
// from the caller.
std::shared_ptr<cexio::Api> CexIo::newClient(const std::vector<std::string>& credentials) const {
  return cexio::MakeApi(services_.api, services_.endpoints[cexio::kRestEndpoint], credentials,
                        services_.http, ClockOf(services_));
}

const ExchangeInfo& CexIo::GetInfo() const {
  return info_;
}

// A public client asks for no credentials. Either way the value holds a shared_ptr to cexio::Api,
// the type the other methods ask for through ClientOf.
net::Result<Client> CexIo::GetClient(bool isPrivate) {
  if (!isPrivate) return Client(newClient());
  auto answers = AskCredentials(services_, cexio::CredentialNames(services_.api));
  if (!answers) return net::Fail(std::move(answers.error()));
  std::vector<std::string> credentials(answers->begin(), answers->end());
  auto client = newClient(credentials);
  // Wipes the plain copies made for newClient. This must come after the client is built, as
  // newClient reads them by reference.
  for (std::string& credential : credentials) net::Wipe(credential);
  return Client(std::move(client));
}

std::vector<Market> CexIo::GetMarkets() {
  // A failed request reads as no markets: the interface has no error here.
  auto pairs = newClient()->CurrencyLimits();
  if (!pairs) return {};
  std::vector<Market> markets;
  markets.reserve(pairs->size());
  for (const cexio::Pair& pair : *pairs) {
    // Naming through encodePair lets the other methods split the name into the same two symbols
    // again.
    markets.push_back(Market{encodePair(pair.Symbol1, pair.Symbol2), NewCurrency(pair.Symbol1),
                             NewCurrency(pair.Symbol2)});
  }
  return markets;
}

// Fetches the whole market list on each call and compares names exactly, case included. A failed
// request gives an empty list, so false can also mean that the exchange did not answer.
bool CexIo::IsMarket(const std::string& name) {
  for (const Market& market : GetMarkets()) {
    if (market.Name == name) return true;
  }
  return false;
}

// Has no error to return: a value without a CEX.IO client, a malformed name or a pair without a
// listed precision all end at the fixed table of CexIoPrecision.
int CexIo::GetPrec(const Client& client, const std::string& market) {
  auto* api = ClientOf<cexio::Api>(client);
  auto pair = decodePair(market);
  if (api != nullptr && pair) {
    // The test is on whether a precision is listed, not on its number, so a listed 0 is returned
    // as it is.
    if (auto listed = api->PricePrecision(pair->symbol1, pair->symbol2)) return *listed;
  }
  return CexIoPrecision(market);
}

net::Result<double> CexIo::GetTicker(const std::string& market) {
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto ticker = newClient()->Ticker(pair->symbol1, pair->symbol2);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->Last;
}

// Takes the high from the same ticker call as GetTicker, so a caller that wants both values makes
// that call twice.
net::Result<double> CexIo::Get24hHigh(const std::string& market) {
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto ticker = newClient()->Ticker(pair->symbol1, pair->symbol2);
  if (!ticker) return net::Fail(std::move(ticker.error()));
  return ticker->High;
}

net::Result<Book> CexIo::GetBook(const Client& client, const std::string& market, BookSide side,
                                 double agg) {
  auto* api = ClientOf<cexio::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto entries =
      api->OrderBookSide(pair->symbol1, pair->symbol2,
                         side == BookSide::Asks ? cexio::BookSide::Asks : cexio::BookSide::Bids);
  if (!entries) return net::Fail(std::move(entries.error()));
  // The raw entries go in one by one in the order the API gave them; agg is passed on unchanged
  // and the aggregator builds the returned book.
  BookAggregator aggregator(agg);
  aggregator.Reserve(entries->size());
  for (const auto& entry : *entries) aggregator.Add(entry.Price(), entry.Size());
  return aggregator.Take();
}

// Success does not prove that an order was placed: the text is either the placed order as
// EncodeOrder writes it or the word null. The market name is checked before the side, so a
// malformed name fails even for an order without a side.
net::Result<std::string> CexIo::Order(const Client& client, const model::Order& order) {
  auto* api = ClientOf<cexio::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto pair = decodePair(order.Market);
  if (!pair) return net::Fail(std::move(pair.error()));
  // An order that is neither a buy nor a sell places nothing.
  if (order.Side != OrderSide::Buy && order.Side != OrderSide::Sell) return std::string("null");
  // Relies on the check above: without it, an order with no side would go out as a sell.
  const cexio::Side side = order.Side == OrderSide::Buy ? cexio::Side::Buy : cexio::Side::Sell;
  auto placed = api->PlaceOrder(pair->symbol1, pair->symbol2, side, order.Size, order.Price);
  if (!placed) return net::Fail(std::move(placed.error()));
  return cexio::EncodeOrder(*placed);
}

net::Result<Orders> CexIo::GetOpened(const Client& client, const std::string& market) {
  auto* api = ClientOf<cexio::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto open = api->OpenOrders(pair->symbol1, pair->symbol2);
  if (!open) return net::Fail(std::move(open.error()));
  return ToOrders(*open, market);
}

// Differs from GetOpened only in its source, the filled orders of the pair instead of the open
// ones.
net::Result<Orders> CexIo::GetClosed(const Client& client, const std::string& market) {
  auto* api = ClientOf<cexio::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto archive = api->FilledOrders(pair->symbol1, pair->symbol2);
  if (!archive) return net::Fail(std::move(archive.error()));
  return ToOrders(*archive, market);
}

// Brings the open buy orders in line with the book: reads the open orders, reviews them against
// its levels, then places what is still missing, each order with the same size. The steps are
// separate requests, so an error midway leaves the cancels and placings already made in force.
net::Status CexIo::Buy(const Client& client, const std::string& market, Book& book, double size) {
  auto* api = ClientOf<cexio::Api>(client);
  if (api == nullptr) return InvalidClient();
  auto pair = decodePair(market);
  if (!pair) return net::Fail(std::move(pair.error()));
  auto open = api->OpenOrders(pair->symbol1, pair->symbol2);
  if (!open) return net::Fail(std::move(open.error()));
  LadderReconcile ladder(book, size);
  // Reduces a CEX.IO record to what the shared reconcile needs; the flag tells it buys from sells,
  // since the open list may hold both.
  const auto view = [](const cexio::Order& order) {
    return OpenOrder{order.Side() == cexio::Side::Buy, order.Price, order.Amount};
  };
  const auto cancel = [api](const cexio::Order& order) { return api->CancelOrder(order.Id); };
  // The review must finish before anything is placed: it marks the levels where a buy already
  // stands, and placing without those marks would double such orders. A failure here therefore
  // returns with nothing placed.
  if (auto reviewed = ladder.Review(*open, view, cancel); !reviewed) return reviewed;
  return ladder.PlaceRest([&](double price) {
    return api->PlaceOrder(pair->symbol1, pair->symbol2, cexio::Side::Buy, size, price);
  });
}

// CEX.IO has no sandbox: `sandbox` is not used.
net::Status CexIo::Sell(double multiplier, const Markets& hold, std::int64_t level, bool,
                        const CatchUp& catchUp) {
  // The part is made from the services alone, without a client value. The loop gets it by
  // reference, so it stays owned here until RunPollingSell returns.
  const std::unique_ptr<PollPart> part = MakeCexIoSellPart(services_);
  return RunPollingSell(services_, *part, multiplier, hold, level, catchUp);
}

}  // namespace model
