// The commands of the program, by command word.
#pragma once

#include "command/cli.h"
#include "command/command.h"

namespace command {

// One factory per command word; each makes a fresh command holding `meta`.
Commands RegisterCommands(const CommandMeta* meta);

}  // namespace command
