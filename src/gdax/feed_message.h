// The messages of GDAX's WebSocket feed, as the sell loop reads them: one JSON object each, read
// in one pass from a reusable simdjson parser. What kind of message it is (GdaxMsgType), why a
// done order ended (GdaxMsgReason), which messages are worth a notice at which notification
// level (CanNotify), and the title of such a notice (Title).
#pragma once

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gdax/time.h"
#include "net/result.h"

namespace gdax {

enum class GdaxMsgType : int {
  Received = 0,
  Open = 1,
  Done = 2,
  Match = 3,
  Change = 4,
  Heartbeat = 5,
  Error = 6,
  // Today's Coinbase Exchange only: a stop order placed.
  Activate = 7,
};
inline constexpr std::array<std::string_view, 8> GdaxMsgTypeString{
    "received", "open", "done", "match", "change", "heartbeat", "error", "activate"};

enum class GdaxMsgReason : int { None = 0, Filled = 1, Canceled = 2 };
inline constexpr std::array<std::string_view, 3> GdaxMsgReasonString{"", "filled", "canceled"};

// The type named `name` exactly; any other name is an error message.
GdaxMsgType NewGdaxMsgType(std::string_view name);
// The reason named `name` exactly; any other name, the empty one included, is None.
GdaxMsgReason NewGdaxMsgReason(std::string_view name);
// The value's name; "" for a value outside the table.
std::string_view String(GdaxMsgType type);
std::string_view String(GdaxMsgReason reason);

// Whether a message of `type` about an order of side `side` ("buy", "sell", compared exactly)
// that ended for `reason` is worth a notice at notification `level`: never at 0; errors only at
// 1; everything at 3; at any other level errors, filled done orders and opened sell orders.
bool CanNotify(GdaxMsgType type, std::int64_t level, std::string_view side, GdaxMsgReason reason);

// One feed message. Absent and null members stay empty or zero.
struct GdaxFeedMessage {
  std::string Type;           // "type"
  std::string ProductId;      // "product_id"
  std::int64_t TradeId = 0;   // "trade_id", a JSON integer
  std::string OrderId;        // "order_id"
  std::int64_t Sequence = 0;  // "sequence", a JSON integer
  std::string MakerOrderId;   // "maker_order_id"
  std::string TakerOrderId;   // "taker_order_id"
  GdaxTime Time;              // "time"
  double RemainingSize = 0;   // "remaining_size", inside a string
  double NewSize = 0;         // "new_size", inside a string
  double OldSize = 0;         // "old_size", inside a string
  double Size = 0;            // "size", inside a string
  double Price = 0;           // "price", inside a string: a done limit order's limit price
  std::string Side;           // "side": "buy" or "sell"
  std::string Reason;         // "reason": "filled", "canceled"
  std::string OrderType;      // "order_type": "limit", "market", ...
  double Funds = 0;           // "funds", inside a string
  double NewFunds = 0;        // "new_funds", inside a string
  double OldFunds = 0;        // "old_funds", inside a string
  std::string Message;        // "message", the text of an error message
  // Members of today's Coinbase Exchange feed:
  std::string ProfileId;              // "profile_id"
  std::string CancelReason;           // "cancel_reason": "102:Self Trade Prevention"
  std::vector<std::string> Channels;  // the names of a "subscriptions" message's "channels"
};

// A feed message with the user it belongs to.
struct GdaxMessage : GdaxFeedMessage {
  std::string UserId;  // "user_id"; empty when the message names no user

  // "GDAX - " with the type and the side, each word's first letter in upper case, and for a done
  // message with a reason " (Reason: Filled)": "GDAX - Done Buy (Reason: Filled)".
  std::string Title() const;
};

// Reads feed messages; keeps its parser's buffers from one message to the next.
class GdaxMessageDecoder {
 public:
  // The message of `text`, or the decoder's message, ": " and the text. Fails when the text is
  // not a JSON object or a listed member has another form (a bare number as "price", a string as
  // "sequence"); members not listed are ignored.
  net::Result<GdaxMessage> Decode(std::string_view text);

 private:
  simdjson::dom::parser parser_;
};

}  // namespace gdax
