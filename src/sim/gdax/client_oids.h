// The client_oid each order of the GDAX stand-in was placed with, under today's protocol: the
// REST replies echo it, GET /orders/client:<oid> finds the order by it, and the feed's "received"
// message carries it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

class GdaxClientOids {
 public:
  // The next order the venue receives was placed with `oid` (none when empty): the venue tells
  // of an order, on the feed too, before its Place returns.
  void Expect(std::string oid) { expected_ = std::move(oid); }
  // Gives the venue's new order `number` the client_oid expected, if any.
  void Received(std::uint64_t number);
  // The client_oid of order `number`; empty when it was placed without one.
  std::string OidOf(std::uint64_t number) const;
  // The order placed with `oid`; nothing when none was.
  std::optional<std::uint64_t> NumberOf(const std::string& oid) const;
  // Whether an order was placed with `oid` already.
  bool Known(const std::string& oid) const { return numbers_.contains(oid); }

 private:
  std::string expected_;
  std::map<std::uint64_t, std::string> oids_;
  std::map<std::string, std::uint64_t, std::less<>> numbers_;
};

// Whether `text` is a client_oid as Coinbase Exchange takes one: a lower-case version-4 UUID
// ("0b3c4d5e-6f70-4182-9a3b-4c5d6e7f8091").
bool IsGdaxClientOid(std::string_view text);

}  // namespace sim
