/*
 * Encodes a newly built exchange table as JSON and prints it with a line end; when encoding fails,
 * the error goes to ReturnError and nothing is printed.
 */
#include "command/exchanges.h"

#include "model/exchanges.h"

namespace command {

std::string ExchangesCommand::Help() const {
  return "Usage: ./dipharvester exchanges";
}

std::string ExchangesCommand::Synopsis() const {
  return "Get a list of supported exchanges.";
}

int ExchangesCommand::Run(const std::vector<std::string>&) {
  const auto json = model::EncodeExchanges(model::NewExchanges(Services()));
  if (!json) return ReturnError(json.error());
  *Services().out << *json << '\n';
  return 0;
}

}  // namespace command
