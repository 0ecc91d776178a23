// One exchange's market place as the simulator keeps it, in no exchange's words: markets whose
// prices follow a seeded random walk with dips and recoveries, one demo account with balances,
// and the account's limit orders, which rest until the price crosses them and then fill (in
// parts) at their limit price. Each exchange stand-in (bitstamp/api.h, ...) translates its wire
// protocol into these calls and these records into its replies.
//
// Everything runs on the simulator's one thread: no locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/random_walk.h"

namespace sim {

using Clock = std::chrono::system_clock;
using Time = Clock::time_point;

enum class Side { buy, sell };
enum class Status { open, filled, cancelled };

// A market in neutral terms; each stand-in names it its own way ("btceur", "BTC-EUR", "BTC-LTC").
struct MarketTerms {
  std::string base;        // "BTC": what is bought and sold
  std::string quote;       // "EUR": what it is paid with
  double start = 0;        // the price the walk starts from
  int priceDecimals = 2;   // prices are multiples of 10^-priceDecimals
  int amountDecimals = 8;  // amounts are multiples of 10^-amountDecimals
  double minAmount = 0;    // the smallest order amount accepted
  // The market's key in the venue: base + "-" + quote ("BTC-EUR").
  std::string Key() const { return base + "-" + quote; }
};

struct Ticker {
  double last = 0;
  double bid = 0;     // the best bid of Book()
  double ask = 0;     // the best ask of Book()
  double open = 0;    // the price 24 (walk) hours ago
  double high = 0;    // the highest price of the last 24 (walk) hours, always >= last
  double low = 0;     // the lowest price of the last 24 (walk) hours
  double volume = 0;  // base currency traded in the last 24 hours (made up, plausible)
  Time time{};
};

struct Level {
  double price = 0;
  double amount = 0;
};

struct Fill {
  std::uint64_t id = 0;  // a trade id, increasing
  std::uint64_t orderId = 0;
  std::string market;  // the market's Key()
  Side side = Side::buy;
  double price = 0;   // the order's limit price
  double amount = 0;  // base currency
  double fee = 0;     // quote currency, feeRate of price * amount
  Time time{};
};

struct Order {
  std::uint64_t id = 0;  // increasing; each stand-in formats it its own way (number, UUID)
  std::string market;    // the market's Key()
  Side side = Side::buy;
  double price = 0;
  double amount = 0;  // as placed
  double filled = 0;  // filled so far; amount - filled is left
  double fees = 0;    // quote currency, summed over its fills
  Status status = Status::open;
  Time created{};
  Time done{};  // when it filled completely or was cancelled
  double Remaining() const { return amount - filled; }
};

struct Balance {
  double available = 0;
  double held = 0;  // reserved by open orders
};

// Why an order could not be placed or cancelled. Each stand-in answers with its exchange's error
// for it.
enum class Refusal {
  unknownMarket,
  badAmount,
  belowMinimum,
  badPrice,
  insufficientFunds,
  unknownOrder,
  notOpen
};

// What happened to an order, as it happened, for the GDAX feed and the event lines.
struct Event {
  enum class Kind { received, open, match, done };
  Kind kind = Kind::received;
  Order order;               // the order after the event
  std::optional<Fill> fill;  // set for match
  bool cancelled = false;    // for done: "canceled" rather than "filled"
};

struct VenueOptions {
  std::uint64_t seed = 1;
  double speed = 1;  // walk time per real time: 60 makes a walk minute pass in a second
  double feeRate = 0.0025;
  // Each crossed order fills in up to this many parts, one per step.
  int fillParts = 2;
};

class Venue {
 public:
  Venue(std::string exchange, std::vector<MarketTerms> markets,
        std::map<std::string, double> balances, VenueOptions options, Time now);

  const std::string& Exchange() const { return exchange_; }
  const std::vector<MarketTerms>& Markets() const { return markets_; }
  // The market with this key ("BTC-EUR"); null when there is none.
  const MarketTerms* FindMarket(const std::string& key) const;

  Ticker TickerOf(const std::string& key) const;
  // One side of the market's book, best level first, `depth` levels: the walk's price with a
  // spread, plausible amounts, and a few big walls (several times the usual amount) at some
  // percent from the price that move with it. The account's own open orders are included.
  std::vector<Level> Book(const std::string& key, Side side, std::size_t depth) const;

  // Places a limit order: checks the market, the amount (positive, a multiple of the market's
  // precision, at least its minimum), the price (positive) and the balance (a buy holds
  // price * amount * (1 + feeRate) of the quote, a sell its amount of the base). A buy at or
  // above the price, or a sell at or below it, fills at the next Step().
  std::expected<Order, Refusal> Place(const std::string& key, Side side, double price,
                                      double amount);
  // Cancels an open order and releases what it held.
  std::expected<Order, Refusal> Cancel(std::uint64_t id);

  // The order with this id; null when there is none.
  const Order* FindOrder(std::uint64_t id) const;
  // Every order ever placed, newest first.
  std::vector<Order> Orders() const;
  // Every fill, newest first.
  std::vector<Fill> Fills() const;
  Balance BalanceOf(const std::string& currency) const;
  const std::map<std::string, Balance>& Balances() const { return balances_; }

  // Moves every market's walk on to `now` and fills what the new prices cross: a buy fills when
  // the price falls to or below its limit, a sell when it rises to or above it, in up to
  // fillParts parts on consecutive steps. Balances follow: the buyer gets the base, the quote
  // held for it is spent (fee included).
  void Step(Time now);
  // Puts the market's price at `price` at once (the walk goes on from there), then fills what it
  // crosses as Step does. For tests and demos that need a known path.
  void SetPrice(const std::string& key, double price, Time now);

  // Called for every event, in order, on the simulator's thread. Several listeners may be
  // added; each hears every event, in the order they were added.
  void OnEvent(std::function<void(const Event&)> listener);

  // The venue's clock: the `now` of the latest Step or SetPrice (at first the one it was made
  // with). Orders are placed, cancelled and filled at this time.
  Time Now() const { return now_; }

 private:
  // What an open order holds and how far its filling has come.
  struct Hold {
    std::string currency;
    double amount = 0;  // still held
    int parts = 0;      // fills so far
  };

  std::size_t IndexOf(const std::string& key) const;
  double LastPrice(std::size_t market) const;
  void FillCrossed(std::size_t market, Time now);
  void FillPart(Order& order, const MarketTerms& terms, Time now);
  void Emit(const Event& event);

  std::string exchange_;
  std::vector<MarketTerms> markets_;
  std::map<std::string, Balance> balances_;
  VenueOptions options_;
  std::vector<RandomWalk> walks_;  // one per market, in the same order
  std::map<std::uint64_t, Order> orders_;
  std::map<std::uint64_t, Hold> holds_;  // open orders only
  std::vector<Fill> fills_;              // oldest first
  std::vector<std::function<void(const Event&)>> listeners_;
  std::uint64_t nextOrderId_ = 1'000'001;
  std::uint64_t nextFillId_ = 5'000'001;
  Time now_;
};

}  // namespace sim
