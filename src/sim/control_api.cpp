#include "sim/control_api.h"

#include <strings.h>

#include <charconv>
#include <cmath>

#include "net/json_writer.h"
#include "sim/form.h"
#include "sim/venue_log.h"

namespace sim {

namespace {

Response Error(const std::string& text, unsigned status = 400) {
  return Response::Json("{\"error\":" + net::json::Quote(text) + "}", status);
}

void WriteOrder(net::json::Writer& json, const Order& order) {
  json.BeginObject()
      .Key("id")
      .Integer(static_cast<std::int64_t>(order.id))
      .Key("market")
      .String(order.market)
      .Key("side")
      .String(SideName(order.side))
      .Key("price")
      .Number(order.price)
      .Key("amount")
      .Number(order.amount)
      .Key("filled")
      .Number(order.filled)
      .Key("fees")
      .Number(order.fees)
      .Key("status")
      .String(StatusName(order.status))
      .Key("created")
      .String(FormatTime(order.created));
  if (order.status != Status::open) json.Key("done").String(FormatTime(order.done));
  json.EndObject();
}

void WriteFill(net::json::Writer& json, const Fill& fill) {
  json.BeginObject()
      .Key("id")
      .Integer(static_cast<std::int64_t>(fill.id))
      .Key("order")
      .Integer(static_cast<std::int64_t>(fill.orderId))
      .Key("market")
      .String(fill.market)
      .Key("side")
      .String(SideName(fill.side))
      .Key("price")
      .Number(fill.price)
      .Key("amount")
      .Number(fill.amount)
      .Key("fee")
      .Number(fill.fee)
      .Key("time")
      .String(FormatTime(fill.time))
      .EndObject();
}

void WriteVenue(net::json::Writer& json, const Venue& venue) {
  json.BeginObject().Key("exchange").String(venue.Exchange()).Key("markets").BeginArray();
  for (const auto& terms : venue.Markets()) {
    const Ticker ticker = venue.TickerOf(terms.Key());
    json.BeginObject()
        .Key("market")
        .String(terms.Key())
        .Key("base")
        .String(terms.base)
        .Key("quote")
        .String(terms.quote)
        .Key("priceDecimals")
        .Integer(terms.priceDecimals)
        .Key("minAmount")
        .Number(terms.minAmount)
        .Key("last")
        .Number(ticker.last)
        .Key("bid")
        .Number(ticker.bid)
        .Key("ask")
        .Number(ticker.ask)
        .Key("high")
        .Number(ticker.high)
        .Key("low")
        .Number(ticker.low)
        .EndObject();
  }
  json.EndArray().Key("balances").BeginObject();
  for (const auto& [currency, balance] : venue.Balances()) {
    json.Key(currency)
        .BeginObject()
        .Key("available")
        .Number(balance.available)
        .Key("held")
        .Number(balance.held)
        .EndObject();
  }
  json.EndObject().Key("orders").BeginArray();
  for (const auto& order : venue.Orders()) WriteOrder(json, order);
  json.EndArray().Key("fills").BeginArray();
  for (const auto& fill : venue.Fills()) WriteFill(json, fill);
  json.EndArray().EndObject();
}

}  // namespace

ControlApi::ControlApi(std::vector<Venue*> venues, const PushoverApi* pushover, EventLog& log)
    : venues_(std::move(venues)), pushover_(pushover), log_(log) {}

Response ControlApi::Handle(const Request& request) {
  const std::string path = request.Path();
  if (path == "/state" && request.method == "GET") return State();
  if (path == "/price" && request.method == "POST") return SetPrice(request);
  return Error("unknown request: " + request.method + " " + path, 404);
}

Response ControlApi::State() const {
  net::json::Writer json;
  json.BeginObject().Key("exchanges").BeginArray();
  for (const Venue* venue : venues_) WriteVenue(json, *venue);
  json.EndArray().Key("notices").BeginArray();
  if (pushover_) {
    for (const auto& notice : pushover_->Notices()) {
      json.BeginObject()
          .Key("title")
          .String(notice.title)
          .Key("message")
          .String(notice.message)
          .Key("priority")
          .String(notice.priority)
          .Key("time")
          .String(FormatTime(notice.time))
          .EndObject();
    }
  }
  json.EndArray().EndObject();
  auto text = json.Take();
  if (!text) return Error(text.error().message, 500);
  return Response::Json(std::move(*text));
}

Response ControlApi::SetPrice(const Request& request) {
  FormFields form = DecodeForm(request.body);
  for (auto& field : DecodeForm(request.Query())) form.push_back(std::move(field));
  const std::string exchange = FormValue(form, "exchange");
  const std::string market = FormValue(form, "market");
  const std::string priceText = FormValue(form, "price");

  Venue* venue = nullptr;
  for (Venue* candidate : venues_) {
    if (strcasecmp(candidate->Exchange().c_str(), exchange.c_str()) == 0) venue = candidate;
  }
  if (venue == nullptr) return Error("unknown exchange: " + exchange);
  const MarketTerms* terms = venue->FindMarket(market);
  if (terms == nullptr) return Error("unknown market: " + market);
  double price = 0;
  const char* end = priceText.data() + priceText.size();
  const auto [stop, fault] = std::from_chars(priceText.data(), end, price);
  if (priceText.empty() || fault != std::errc() || stop != end || !std::isfinite(price) ||
      price <= 0) {
    return Error("invalid price: " + priceText);
  }

  std::vector<std::uint64_t> cancels;
  for (const auto& [name, value] : form) {
    if (name != "cancel") continue;
    std::uint64_t id = 0;
    const char* last = value.data() + value.size();
    const auto [idEnd, idFault] = std::from_chars(value.data(), last, id);
    if (value.empty() || idFault != std::errc() || idEnd != last) {
      return Error("invalid order id: " + value);
    }
    cancels.push_back(id);
  }

  venue->SetPrice(market, price, Clock::now());
  // In the same turn, so no step fills the rest first; an order done already stays as it is.
  for (const std::uint64_t id : cancels) {
    if (venue->Cancel(id)) {
      log_.Write(venue->Exchange(), "cancelled by hand", {{"order", std::to_string(id)}});
    }
  }
  const std::string shown = FormatFixed(venue->TickerOf(market).last, terms->priceDecimals);
  log_.Write(venue->Exchange(), "price", {{"market", market}, {"price", shown}});
  return Response::Json("{\"exchange\":" + net::json::Quote(venue->Exchange()) +
                        ",\"market\":" + net::json::Quote(market) + ",\"price\":" + shown + "}");
}

}  // namespace sim
