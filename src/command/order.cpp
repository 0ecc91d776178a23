#include "command/order.h"

#include "command/book_view.h"
#include "command/flag.h"
#include "command/options.h"
#include "model/order.h"
#include "pricing/pricing.h"

namespace command {

namespace {

net::Result<model::OrderSide> SideOption() {
  const auto text = RequiredCheckFlag("side");
  if (!text) return net::Fail(text.error());
  const model::OrderSide side = model::NewOrderSide(*text);
  if (side == model::OrderSide::None) return net::Fail("side " + *text + " is invalid");
  return side;
}

net::Result<std::string> MarketOption(model::Exchange& exchange) {
  auto market = RequiredCheckFlag("market");
  if (!market) return market;
  if (auto known = CheckMarket(exchange, *market); !known) return net::Fail(known.error());
  return market;
}

net::Result<double> RequiredFloat(std::string_view name) {
  const auto text = RequiredCheckFlag(name);
  if (!text) return net::Fail(text.error());
  return FloatOption(name, *text);
}

// The order that the options describe, checked one option after the other; the price stays as
// typed.
net::Result<model::Order> ReadOrder(model::Exchange& exchange) {
  model::Order order;
  const auto side = SideOption();
  if (!side) return net::Fail(side.error());
  order.Side = *side;
  auto market = MarketOption(exchange);
  if (!market) return net::Fail(market.error());
  order.Market = std::move(*market);
  const auto size = RequiredFloat("size");
  if (!size) return net::Fail(size.error());
  order.Size = *size;
  const auto price = RequiredFloat("price");
  if (!price) return net::Fail(price.error());
  order.Price = *price;
  return order;
}

// Multiplies the price and brings it to the market's precision, read with a public client.
net::Status ApplyMultiplier(model::Exchange& exchange, model::Order& order) {
  const std::string text = GetFlag("multiplier");
  if (text.empty()) return {};
  const auto multiplier = FloatOption("multiplier", text);
  if (!multiplier) return net::Fail(multiplier.error());
  const auto client = exchange.GetClient(false);
  if (!client) return net::Fail(client.error());
  order.Price =
      pricing::Multiply(order.Price, *multiplier, exchange.GetPrec(*client, order.Market));
  return {};
}

}  // namespace

std::string OrderCommand::Help() const {
  return "Usage: ./dipharvester order [options]\n\n"
         "The order command places an order with the specified exchange.\n\n"
         "Options:\n"
         "  --exchange   = name\n"
         "  --side       = [buy|sell]\n"
         "  --market     = a valid market pair\n"
         "  --size       = amount of cryptocurrency to buy or sell\n"
         "  --price      = price per unit\n"
         "  --multiplier = vector to multiply price with (optional, defaults to 1.0)";
}

std::string OrderCommand::Synopsis() const {
  return "Place an order with the specified exchange.";
}

int OrderCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  model::Exchange& exchange = *chosen->exchange;
  auto order = ReadOrder(exchange);
  if (!order) return ReturnError(order.error());
  if (auto priced = ApplyMultiplier(exchange, *order); !priced) return ReturnError(priced.error());
  const auto client = exchange.GetClient(true);
  if (!client) return ReturnError(client.error());
  const auto record = exchange.Order(*client, *order);
  if (!record) return ReturnError(record.error());
  PrintLine(*Services().out, *record);
  return 0;
}

}  // namespace command
