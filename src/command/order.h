// The order command: places one limit order, buy or sell, by hand and prints the exchange's
// record of it. With --multiplier the price is first multiplied and brought to the market's
// precision, as the sell loops price their orders.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class OrderCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Checks every option, then asks for the credentials, places the order and prints the
  // exchange's record of it and a line end.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
