// What every command shares: the one CommandMeta of the run, the Command interface that the
// dispatcher calls, and ReturnError, which reports a failure with the source position of the
// statement that raised it.
#pragma once

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "model/exchanges.h"
#include "model/services.h"
#include "net/result.h"

namespace command {

// Receives the file, line and error of a failed command (the entry point's error sink).
using CommandCallBack = std::function<void(const std::string& file, int line, const net::Error&)>;

struct CommandMeta {
  std::string AppName;
  std::string AppVersion;
  CommandCallBack* CallBack = nullptr;
  // The world the commands and adapters work in (prompt, clock, output, network settings).
  const model::Services* Services = nullptr;
  // Builds the exchange table of one command; model::NewExchanges when empty (tests put in fakes).
  std::function<model::Exchanges(const model::Services&)> NewExchanges;

  // Hands (caller's file, caller's line, err) to CallBack and returns the exit code 1.
  int ReturnError(const net::Error& err,
                  std::source_location where = std::source_location::current()) const;
};

class Command {
 public:
  virtual ~Command() = default;
  // The long help text; its first line is a usage line naming the command.
  virtual std::string Help() const = 0;
  // The one-line summary of the command list.
  virtual std::string Synopsis() const = 0;
  // Runs the command with the words after the command word; returns the exit code.
  virtual int Run(const std::vector<std::string>& args) = 0;
};

// Base of the eight commands: holds the shared CommandMeta and offers its ReturnError.
class MetaCommand : public Command {
 public:
  explicit MetaCommand(const CommandMeta* meta) : meta_(meta) {}

 protected:
  int ReturnError(const net::Error& err,
                  std::source_location where = std::source_location::current()) const {
    return meta_->ReturnError(err, where);
  }
  const CommandMeta& Meta() const { return *meta_; }
  const model::Services& Services() const { return *meta_->Services; }

 private:
  const CommandMeta* meta_;
};

// Makes a fresh command object; never fails.
using CommandFactory = std::function<std::unique_ptr<Command>()>;

}  // namespace command
