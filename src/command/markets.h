// The markets command: lists the currency pairs of one exchange as JSON.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class MarketsCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Prints [{"name":..},..] (null when the exchange lists no market) and a line end.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
