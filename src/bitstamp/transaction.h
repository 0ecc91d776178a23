// One entry of the user's transaction history. Its member names depend on the market (a trade
// on btceur carries "btc", "eur" and the price under "btc_eur"), so it is kept as the loose JSON
// object it came as and read through the accessors below, which search the market table from the
// top.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/json_value.h"
#include "net/result.h"

namespace bitstamp {

class Transaction {
 public:
  Transaction() = default;
  explicit Transaction(net::json::Value value) : value_(std::move(value)) {}

  // The member "order_id" as text (a number in decimal digits); "" when absent.
  std::string OrderId() const;
  // The member "id", the transaction's own number, which grows with every transaction of the
  // account; nothing when it is absent or not a whole number.
  std::optional<std::uint64_t> Id() const;
  // The Name of the first market whose "<base>_<quote>" member is not empty; "" when none is.
  std::string Market() const;
  // The value of that "<base>_<quote>" member as a number; 0 when none is.
  double Price() const;
  // The absolute value of that market's "<base>" member; 0 when no market is found.
  double Amount() const;
  // Of the markets whose pair member is not empty, the first whose "<quote>" member is not zero:
  // "buy" when it is negative (money was spent), "sell" when positive; "" when there is none.
  std::string Side() const;
  // The member "datetime" ("2006-01-02 15:04:05" with an optional fraction of a second, UTC);
  // the zero time when absent, null or unreadable.
  std::chrono::system_clock::time_point DateTime() const;

  // The record as received.
  const net::json::Value& Value() const { return value_; }

 private:
  net::json::Value value_;
};

class Transactions : public std::vector<Transaction> {
 public:
  using std::vector<Transaction>::vector;

  // Position of the first transaction whose OrderId() equals `id` exactly; -1 when there is none.
  int IndexByOrderId(std::string_view id) const;
};

// The history from a reply body (a JSON list of objects), or the decoder's message, ": " and
// the body.
net::Result<Transactions> DecodeTransactions(std::string_view body);

// The transaction as a compact JSON object, members in ascending order of name, values as
// received.
net::Result<std::string> EncodeTransaction(const Transaction& transaction);

// Reads "2006-01-02 15:04:05" with an optional fraction of a second as UTC; false when the text
// is not of that form, names no valid date and time, or lies outside the years 1678 to 2261 that
// the clock holds.
bool ParseDateTime(std::string_view text, std::chrono::system_clock::time_point& out);

}  // namespace bitstamp
