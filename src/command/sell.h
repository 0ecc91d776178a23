// The sell command: checks its options and hands control to the chosen exchange's sell loop,
// which opens a limit sell order for every limit buy order that gets filled.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class SellCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Checks every option before the loop asks for anything; returns only when the loop ends.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
