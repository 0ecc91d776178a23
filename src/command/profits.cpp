#include "command/profits.h"

#include "command/book_view.h"
#include "command/flag.h"
#include "command/options.h"
#include "model/currency.h"
#include "net/json_writer.h"
#include "pricing/pricing.h"

namespace command {

namespace {

// One line of the result.
struct Output {
  std::string Market;
  double Profit = 0;
  std::string Currency;  // the market's quote currency; empty when it is none of the table
};

net::Result<double> MultiplierOption() {
  const std::string text = GetFlag("multiplier");
  if (text.empty()) return 1.05;
  return FloatOption("multiplier", text);
}

// Size × (price − price / multiplier) summed over the executed sells; buys are not read.
double SumOfSells(const model::Orders& closed, double multiplier) {
  double sum = 0;
  for (const model::Order& order : closed) {
    if (order.Side != model::OrderSide::Sell) continue;
    sum += order.Size * (order.Price - order.Price / multiplier);
  }
  return sum;
}

net::Result<std::vector<Output>> Profits(model::Exchange& exchange, const model::Client& client,
                                         double multiplier) {
  std::vector<Output> outputs;
  for (const model::Market& market : exchange.GetMarkets()) {
    const auto closed = exchange.GetClosed(client, market.Name);
    if (!closed) return net::Fail(closed.error());
    const double sum = SumOfSells(*closed, multiplier);
    if (sum == 0) continue;  // a NaN sum is shown, and then fails to encode
    const double profit = pricing::RoundToPrecision(sum, exchange.GetPrec(client, market.Name));
    outputs.push_back({market.Name, profit, std::string(model::String(market.Quote))});
  }
  return outputs;
}

net::Result<std::string> Encode(const std::vector<Output>& outputs) {
  net::json::Writer writer;
  writer.BeginArray();
  for (const Output& o : outputs) {
    writer.BeginObject().Key("market").String(o.Market).Key("profit").Number(o.Profit);
    writer.Key("currency").String(o.Currency).EndObject();
  }
  writer.EndArray();
  return writer.Take();
}

}  // namespace

std::string ProfitsCommand::Help() const {
  return "Usage: ./dipharvester profits [options]\n\n"
         "The profits command returns a list of your profits.\n\n"
         "Options:\n"
         "  --exchange   = [name]\n"
         "  --multiplier = price multiplier (optional, defaults to 1.05)";
}

std::string ProfitsCommand::Synopsis() const {
  return "Get a list of your profits.";
}

int ProfitsCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  model::Exchange& exchange = *chosen->exchange;
  const auto multiplier = MultiplierOption();
  if (!multiplier) return ReturnError(multiplier.error());
  const auto client = exchange.GetClient(true);
  if (!client) return ReturnError(client.error());
  const auto outputs = Profits(exchange, *client, *multiplier);
  if (!outputs) return ReturnError(outputs.error());
  const auto text = Encode(*outputs);
  if (!text) return ReturnError(text.error());
  PrintLine(*Services().out, *text);
  return 0;
}

}  // namespace command
