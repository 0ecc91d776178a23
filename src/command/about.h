// `about`: the strategy, the disclaimer, a donation request and the credit line.
#pragma once

#include "command/command.h"

namespace command {

class AboutCommand final : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Prints the about text with the current year in the credit line.
  int Run(const std::vector<std::string>& args) override;
};

// The about text of `appName` with `year` in its credit line, without surrounding white space.
std::string AboutText(const std::string& appName, int year);

}  // namespace command
