/*
 * Writes the feed's JSON texts: one message for each kind of order event, and the heartbeat. The
 * functions keep no state; the sequence number, the client_oid and the user come from the caller,
 * so equal arguments give equal texts. Prices take the market's decimals and sizes a fixed eight,
 * and both are sent as strings, while sequence and trade numbers are JSON integers.
 */
#include "sim/gdax/feed_messages.h"

#include "net/json_writer.h"

namespace sim {
namespace {

constexpr int kSizeDecimals = 8;

std::string SideName(Side side) {
  return side == Side::buy ? "buy" : "sell";
}

std::string Take(net::json::Writer& writer) {
  // Only texts, integers and booleans are written, which cannot fail.
  return writer.Take().value_or("{}");
}

}  // namespace

// The switch writes the members that differ by kind, and the end adds the account's ids to
// whichever was chosen. A null `facts.user` gives the form for connections that have not
// authenticated.
std::string GdaxOrderMessage(const Event& event, const MarketTerms& market,
                             const GdaxMessageFacts& facts) {
  const Order& order = event.order;
  const std::string id = GdaxOrderId(order.id);
  const std::string price = GdaxFixed(order.price, market.priceDecimals);
  net::json::Writer writer;
  writer.BeginObject();
  switch (event.kind) {
    case Event::Kind::received:
      writer.Key("type").String("received").Key("time").String(GdaxTimeText(order.created));
      writer.Key("product_id").String(order.market).Key("sequence").Integer(facts.sequence);
      writer.Key("order_id").String(id).Key("size").String(GdaxFixed(order.amount, kSizeDecimals));
      writer.Key("price").String(price).Key("side").String(SideName(order.side));
      writer.Key("order_type").String("limit");
      // An order placed without a client_oid leaves the member out instead of sending an empty
      // one.
      if (facts.today && !facts.clientOid.empty()) {
        writer.Key("client_oid").String(facts.clientOid);
      }
      break;
    case Event::Kind::open:
      writer.Key("type").String("open").Key("time").String(GdaxTimeText(order.created));
      writer.Key("product_id").String(order.market).Key("sequence").Integer(facts.sequence);
      writer.Key("order_id").String(id).Key("price").String(price);
      writer.Key("remaining_size").String(GdaxFixed(order.Remaining(), kSizeDecimals));
      writer.Key("side").String(SideName(order.side));
      break;
    case Event::Kind::match: {
      // A match event without a fill is written from a default Fill, since reading an empty
      // optional would be undefined.
      const Fill fill = event.fill.value_or(Fill{});
      // The venue's orders rest in the book, so they are the makers.
      writer.Key("type")
          .String("match")
          .Key("trade_id")
          .Integer(static_cast<std::int64_t>(fill.id));
      writer.Key("maker_order_id").String(id);
      // The taker is not an order of the venue, so its id is derived from the trade's number:
      // trade 3 gives 3 * 7919 + 17 = 23774. The same trade thus names the same taker on every
      // connection.
      writer.Key("taker_order_id").String(GdaxUuid(fill.id * 7919 + 17));
      writer.Key("side").String(SideName(order.side));
      writer.Key("size").String(GdaxFixed(fill.amount, kSizeDecimals));
      writer.Key("price").String(GdaxFixed(fill.price, market.priceDecimals));
      writer.Key("product_id").String(order.market).Key("sequence").Integer(facts.sequence);
      writer.Key("time").String(GdaxTimeText(fill.time));
      // These come on top of the general "user_id" and "profile_id" added at the end.
      if (facts.user != nullptr) {
        writer.Key("maker_user_id").String(facts.user->userId);
        writer.Key("maker_profile_id").String(facts.user->profileId);
        // Four decimals show the rate to a hundredth of a percent.
        if (facts.today) writer.Key("maker_fee_rate").String(GdaxFixed(facts.feeRate, 4));
      }
      break;
    }
    case Event::Kind::done:
      writer.Key("type").String("done").Key("time").String(GdaxTimeText(order.done));
      writer.Key("product_id").String(order.market).Key("sequence").Integer(facts.sequence);
      writer.Key("price").String(price).Key("order_id").String(id);
      // One kind of event covers both ends of an order, and the flag tells them apart.
      writer.Key("reason").String(event.cancelled ? "canceled" : "filled");
      writer.Key("side").String(SideName(order.side));
      writer.Key("remaining_size").String(GdaxFixed(order.Remaining(), kSizeDecimals));
      if (facts.today && event.cancelled) writer.Key("cancel_reason").String(kGdaxUserCancelReason);
      break;
  }
  if (facts.user != nullptr) {
    writer.Key("user_id").String(facts.user->userId);
    writer.Key("profile_id").String(facts.user->profileId);
  }
  writer.EndObject();
  return Take(writer);
}

// Both numbers are passed in and written as they are, and the time is the caller's `now`, not read
// from the clock here.
std::string GdaxHeartbeatMessage(const std::string& product, std::int64_t sequence,
                                 std::int64_t lastTrade, Time now) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("type")
      .String("heartbeat")
      .Key("sequence")
      .Integer(sequence)
      .Key("last_trade_id")
      .Integer(lastTrade)
      .Key("product_id")
      .String(product)
      .Key("time")
      .String(GdaxTimeText(now))
      .EndObject();
  return Take(writer);
}

}  // namespace sim
