#include "sim/gdax/replies_current.h"

#include <cmath>

#include "net/json_writer.h"
#include "sim/gdax/replies.h"
#include "sim/gdax/wire.h"

namespace sim {
namespace {

// Today's product list writes every step with eight places ("0.01000000").
constexpr int kStepDecimals = 8;

std::string Take(net::json::Writer& writer) {
  // Only texts, integers and booleans are written, which cannot fail.
  return writer.Take().value_or("{}");
}

std::string Step(int decimals) {
  return GdaxFixed(std::pow(10.0, -decimals), kStepDecimals);
}

}  // namespace

std::string GdaxCurrentProductJson(const MarketTerms& market) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("id")
      .String(market.Key())
      .Key("base_currency")
      .String(market.base)
      .Key("quote_currency")
      .String(market.quote)
      .Key("quote_increment")
      .String(Step(market.priceDecimals))
      .Key("base_increment")
      .String(Step(market.amountDecimals))
      .Key("display_name")
      .String(market.base + "/" + market.quote)
      // The least order at the walk's start price, in the quote currency.
      .Key("min_market_funds")
      .String(GdaxFixed(market.minAmount * market.start, market.priceDecimals))
      .Key("margin_enabled")
      .Bool(false)
      .Key("post_only")
      .Bool(false)
      .Key("limit_only")
      .Bool(false)
      .Key("cancel_only")
      .Bool(false)
      .Key("status")
      .String("online")
      .Key("status_message")
      .String("")
      .Key("auction_mode")
      .Bool(false)
      .Key("trading_disabled")
      .Bool(false)
      .EndObject();
  return Take(writer);
}

std::string GdaxCurrentOrderJson(const Order& order, const MarketTerms& market, bool placed,
                                 const std::string& clientOid, const std::string& profileId) {
  net::json::Writer writer;
  writer.BeginObject();
  GdaxWriteOrder(writer, order, market, placed);
  writer.Key("profile_id").String(profileId);
  if (!clientOid.empty()) writer.Key("client_oid").String(clientOid);
  writer.Key("market_type").String("spot").EndObject();
  return Take(writer);
}

std::string GdaxCurrentFillJson(const Fill& fill, const MarketTerms& market,
                                const std::string& userId, const std::string& profileId) {
  net::json::Writer writer;
  writer.BeginObject();
  GdaxWriteFill(writer, fill, market);
  writer.Key("user_id").String(userId).Key("profile_id").String(profileId);
  if (market.quote == "USD") {
    writer.Key("usd_volume").String(GdaxFixed(fill.price * fill.amount, 16));
  }
  writer.Key("market_type").String("spot").Key("funding_currency").String(market.quote).EndObject();
  return Take(writer);
}

}  // namespace sim
