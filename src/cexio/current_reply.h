// CEX.IO Spot Trading's replies, read into the client's records. Success is HTTP 200 with
// {"ok": "ok", "data": ...}; an error is a non-200 status or a body with "error". Amounts and
// prices are decimals inside strings (null where there is none). An order that CEX.IO refuses
// after reading it comes back with HTTP 200 and "status": "REJECTED": that is a refusal too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cexio/book.h"
#include "cexio/limits.h"
#include "cexio/order.h"
#include "cexio/ticker.h"
#include "net/result.h"

namespace cexio {

// Fails, as a refusal, for a JSON object with "error" (its text; "error" when it holds none) or,
// failing that, for a status other than 200 ("HTTP <status>"); fails as a decode error, the
// outcome unknown, for a body that is no JSON object or whose "ok" is not "ok". Succeeds for a
// successful reply.
net::Status CheckCurrentReply(long status, std::string_view body);

// get_pairs_info: every pair with its limits; "base" and "quote" are required.
net::Result<std::vector<Pair>> DecodePairsInfo(std::string_view body);

// get_order_book: one side's [price, amount] string pairs.
net::Result<std::vector<BookEntry>> DecodeCurrentBookSide(std::string_view body, BookSide side);

// get_ticker: the ticker of `pair` ("BTC-USD") under "data"; "last" and "high" are required.
net::Result<Ticker> DecodeCurrentTicker(std::string_view body, std::string_view pair);

// get_my_orders: the orders under "data". Each order is read into the 2018 record: "orderId",
// "clientOrderId", "side" in lower case, "price", "requestedAmountCcy1" as the amount, its part not
// executed as pending and remains, "currency1" and "currency2", "serverCreateTimestamp", and the status as the archive
// wrote it: "d" for FILLED, "cd" for a final order with an executed part, "c" for another final
// order, "" for an open one.
net::Result<Orders> DecodeCurrentOrders(std::string_view body);

// do_my_new_order: the order under "data". A "REJECTED" status is a refusal with the
// "rejectReason" (or "rejected" and the "rejectCode").
net::Result<Order> DecodeNewOrder(std::string_view body);

}  // namespace cexio
