/*
 * Finds the exchange named on the command line, asks it for its markets and prints their names as
 * a JSON array. A failed lookup or encoding ends the run through ReturnError before any output.
 */
#include "command/markets.h"

#include "command/book_view.h"
#include "command/options.h"
#include "net/json_writer.h"

namespace command {

namespace {

// An empty list is null, which is also what an exchange whose markets cannot be read shows.
net::Result<std::string> EncodeMarkets(const std::vector<model::Market>& markets) {
  if (markets.empty()) return std::string("null");
  net::json::Writer writer;
  writer.BeginArray();
  for (const model::Market& market : markets) {
    writer.BeginObject().Key("name").String(market.Name).EndObject();
  }
  writer.EndArray();
  return writer.Take();
}

}  // namespace

std::string MarketsCommand::Help() const {
  return "Usage: ./dipharvester markets [options]\n\n"
         "The markets command returns a list of available currency pairs for trading.\n\n"
         "Options:\n"
         "  --exchange=[name]";
}

std::string MarketsCommand::Synopsis() const {
  return "Get a list of available currency pairs for trading.";
}

// The argument list goes unused because ExchangeOption reads the process command line through
// CheckFlag.
int MarketsCommand::Run(const std::vector<std::string>& /*args*/) {
  auto chosen = ExchangeOption(Meta());
  if (!chosen) return ReturnError(chosen.error());
  // `chosen` must stay alive during this call, since its table owns the exchange behind the
  // pointer.
  const auto text = EncodeMarkets(chosen->exchange->GetMarkets());
  if (!text) return ReturnError(text.error());
  PrintLine(*Services().out, *text);
  return 0;
}

}  // namespace command
