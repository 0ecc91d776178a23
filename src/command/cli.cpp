// Dispatch in two steps: one scan of the words (up to "--") that records what was asked for,
// then the answers in a fixed order of precedence: completion, version, general help,
// completion install, unknown command, command help, misplaced options, and finally the run.
#include "command/cli.h"

#include <algorithm>

#include "command/completion.h"

namespace command {

namespace {

struct Request {
  bool help = false;
  bool version = false;
  bool install = false;
  bool uninstall = false;
  bool optionsBeforeCommand = false;
  bool hasCommand = false;
  std::string command;
  std::vector<std::string> commandArgs;
};

Request Scan(const std::vector<std::string>& args) {
  Request r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (word == "-h" || word == "-help" || word == "--help") {
      r.help = true;
    } else if (word == "-autocomplete-install" || word == "--autocomplete-install") {
      r.install = true;
    } else if (word == "-autocomplete-uninstall" || word == "--autocomplete-uninstall") {
      r.uninstall = true;
    } else if (r.hasCommand) {
      continue;
    } else if (word == "-v" || word == "-version" || word == "--version") {
      r.version = true;
    } else if (word.starts_with('-')) {
      r.optionsBeforeCommand = true;
    } else {
      r.hasCommand = true;
      r.command = word;
      r.commandArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    }
  }
  return r;
}

const char* Env(const Cli& cli, const char* name) {
  return cli.getenv ? cli.getenv(name) : nullptr;
}

}  // namespace

std::string GeneralHelp(const std::string& name, const Commands& commands) {
  std::size_t width = 0;
  for (const auto& [word, factory] : commands) width = std::max(width, word.size());
  std::string text = "Usage: " + name + " [--version] [--help] <command> [<args>]\n\n";
  text += "Available commands are:\n";
  for (const auto& [word, factory] : commands) {
    text += "    " + word + std::string(width - word.size(), ' ') + "    " + factory()->Synopsis() +
            "\n";
  }
  return text;
}

int Cli::Run() const {
  const Request r = Scan(args);
  if (const char* line = Env(*this, "COMP_LINE"); line != nullptr && *line != '\0') {
    for (const std::string& candidate :
         CompletionCandidates(line, Env(*this, "COMP_POINT"), commands)) {
      *out << candidate << '\n';
    }
    return 0;
  }
  if (r.version) {
    *err << version << '\n';
    return 0;
  }
  if (r.help && !r.hasCommand) {
    *err << GeneralHelp(name, commands) << '\n';
    return 0;
  }
  if (r.install || r.uninstall) {
    if (r.install && r.uninstall) return 1;
    const char* home = Env(*this, "HOME");
    const net::Status done = r.install ? InstallBashCompletion(home, executable, name)
                                       : UninstallBashCompletion(home, name);
    return done ? 0 : 1;
  }
  const auto found = commands.find(r.command);
  if (!r.hasCommand || found == commands.end()) {
    *err << GeneralHelp(name, commands) << '\n';
    return 1;
  }
  const std::unique_ptr<Command> command = found->second();
  if (r.help) {
    *err << command->Help() << '\n';
    return 0;
  }
  if (r.optionsBeforeCommand) {
    *err << "Invalid flags before the subcommand. If these flags are for\n"
            "the subcommand, please put them after the subcommand.\n\n"
         << command->Help() << '\n';
    return 1;
  }
  if (beforeRun) {
    if (const int code = beforeRun(); code != 0) return code;
  }
  return command->Run(r.commandArgs);
}

}  // namespace command
