// The profits command: estimates per market what the strategy has earned, taking every executed
// sell order to have been placed at its buy price times the multiplier, as the sell loops do.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class ProfitsCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Prints [{"market":..,"profit":..,"currency":..},..] for the markets with a non-zero result
  // ([] when there is none) and a line end; any error of the exchange ends it with no output.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
