// The book command: one side of a market's order book, aggregated into price steps and sorted by
// size, largest first; the view of "buy walls" that the buy ladder starts from.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class BookCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Prints [{"price":..,"size":..},..] (null for an empty book) and a line end. Asks for no
  // credentials.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
