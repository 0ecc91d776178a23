// Shell completion for bash: the candidates for a partly typed command line, and the line in
// ~/.bashrc that makes bash ask the program itself ("complete -C <program> <name>").
#pragma once

#include <string>
#include <vector>

#include "command/cli.h"
#include "net/result.h"

namespace command {

// The candidates for the last word of `line` cut at `point` (COMP_POINT; ignored when null or
// out of range): command words and top-level options before the command word, the command's own
// options (as its help lists them) after it.
std::vector<std::string> CompletionCandidates(const std::string& line, const char* point,
                                              const Commands& commands);

// Appends "complete -C <executable> <name>" to <home>/.bashrc unless that line is there already.
// Fails when home is unset or the program's path holds characters that the shell would read.
net::Status InstallBashCompletion(const char* home, const std::string& executable,
                                  const std::string& name);

// Removes every "complete -C <any program> <name>" line from <home>/.bashrc; succeeds when there
// is none.
net::Status UninstallBashCompletion(const char* home, const std::string& name);

}  // namespace command
