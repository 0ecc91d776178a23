// The buy command: checks the ladder's options, obtains a client and (outside test mode) the
// Pushover keys, runs the ladder once and, with --repeat, again every given number of hours
// until the process is stopped.
#pragma once

#include <string>
#include <vector>

#include "command/command.h"

namespace command {

class BuyCommand : public MetaCommand {
 public:
  using MetaCommand::MetaCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
  // Every option is checked before anything is asked or placed. Returns after the first ladder,
  // or, with --repeat outside test mode, never.
  int Run(const std::vector<std::string>& args) override;
};

}  // namespace command
