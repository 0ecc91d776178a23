// `exchanges`: prints the table of supported exchanges as JSON.
#pragma once

#include "command/command.h"

namespace command {

class ExchangesCommand final : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Prints the exchange table as compact JSON and a line end.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
