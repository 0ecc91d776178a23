// An order as the program sends it to GDAX and as GDAX reports it: the body and the reply of
// POST /orders, the reply of GET /orders/<id> and the items of the open-order pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gdax/time.h"
#include "net/result.h"

namespace gdax {

// Members in the order they are written; numbers travel inside JSON strings.
struct GdaxOrder {
  std::string Type;         // "type": "limit" for every order the program places
  double Size = 0;          // "size", in the base currency
  std::string Side;         // "side": "buy" or "sell"
  std::string ProductId;    // "product_id": "BTC-EUR"
  std::string ClientOid;    // "client_oid"
  std::string Stp;          // "stp"
  double Price = 0;         // "price", the limit price
  std::string TimeInForce;  // "time_in_force"
  bool PostOnly = false;    // "post_only"
  std::string CancelAfter;  // "cancel_after"
  double Funds = 0;         // "funds"
  std::string Id;           // "id", assigned by GDAX
  std::string Status;       // "status"
  bool Settled = false;     // "settled"
  std::string DoneReason;   // "done_reason"
  GdaxTime CreatedAt;       // "created_at"
  // Read from GDAX's replies only, never written:
  double FilledSize = 0;     // "filled_size", what the order has filled so far
  double ExecutedValue = 0;  // "executed_value", what those fills cost in the quote currency
};

// One order from a reply body, or the decoder's message, ": " and the body. Members that are
// absent or null stay empty; an order without a non-null "id" is such a failure, since nothing
// can be done with it (not even cancelling it).
net::Result<GdaxOrder> DecodeOrder(std::string_view body);

// A list of orders from a reply body (null is none); each item as DecodeOrder takes it.
net::Result<std::vector<GdaxOrder>> DecodeOrders(std::string_view body);

// The order as compact JSON in member order: "type", "size", "side", "product_id" always;
// "client_oid" and "stp" unless empty; "price" unless 0; "time_in_force" unless empty;
// "post_only" unless false; "cancel_after" unless empty; "funds" unless 0; "id" always;
// "status" unless empty; "settled" unless false; "done_reason" unless empty; "created_at"
// always. Numbers are the shortest text that reads back, inside strings. Fails only for a
// number that JSON cannot hold (NaN, infinities).
net::Result<std::string> EncodeOrder(const GdaxOrder& order);

// The body of today's POST /orders: as EncodeOrder, but without the members the exchange assigns
// ("id", "status", "settled", "done_reason", "created_at").
net::Result<std::string> EncodePlacing(const GdaxOrder& order);

}  // namespace gdax
