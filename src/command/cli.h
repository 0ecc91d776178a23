// The command-line dispatcher: picks the command named on the command line, answers help,
// version and shell-completion requests, and turns everything into an exit code. Help and version
// go to standard error; completion candidates go to standard output.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "command/command.h"

namespace command {

// Command word -> factory of a fresh command object.
using Commands = std::map<std::string, CommandFactory>;

struct Cli {
  std::string name;               // the program's name, as the user types it
  std::string version;            // printed by -v, -version and --version
  std::vector<std::string> args;  // the command line without the program name
  Commands commands;
  std::ostream* out = nullptr;                     // completion candidates
  std::ostream* err = nullptr;                     // help and version
  std::function<const char*(const char*)> getenv;  // COMP_LINE, COMP_POINT and HOME
  std::string executable;  // absolute path written into the shell's completion line
  // Runs just before the chosen command; a non-zero result ends the run with that exit code.
  std::function<int()> beforeRun;

  // Dispatches `args` and returns the exit code: 0 for success, help and version, 1 otherwise.
  int Run() const;
};

// The general help: usage line, then the commands sorted by name with their synopses.
std::string GeneralHelp(const std::string& name, const Commands& commands);

}  // namespace command
