// The entry point: the shared CommandMeta, the commands, the dispatcher, and the one place where
// a command's error reaches the user.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "command/cli.h"
#include "command/command.h"
#include "command/flag.h"
#include "command/registry.h"
#include "model/endpoints.h"
#include "model/exchanges.h"
#include "model/services.h"
#include "net/clock.h"
#include "net/endpoints.h"
#include "net/log.h"
#include "passphrase/passphrase.h"

namespace {

// The last error a command reported, and the source position of the ReturnError that did.
struct ErrorSink {
  std::string file;
  int line = 0;
  std::optional<net::Error> error;
};

// Addresses, extra CAs, the polling period and the protocols' generation from the environment. Read
// only when a command is about to run, so that help, version and completion work whatever the
// environment holds.
int ApplyEnvironment(model::Services& services, const command::CommandMeta& meta) {
  auto settings = net::ReadSettings(std::getenv, model::AllEndpoints());
  if (!settings) return meta.ReturnError(settings.error());
  services.endpoints = std::move(settings->endpoints);
  services.http = std::move(settings->http);
  services.pollPeriod = settings->pollPeriod;
  services.api = settings->api;
  return 0;
}

// The program's own path, which the shell's completion line runs.
std::string Executable() {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string{} : path.string();
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the output that goes away (`sell | tee log`, the tee closed) must not end a sell
  // loop in the middle of a pass: writes then fail with EPIPE, which the loops report in the log.
  std::signal(SIGPIPE, SIG_IGN);
  // Options are read from the whole process command line, wherever they stand.
  command::SetProcessArgs(argc, argv);

  ErrorSink sink;
  command::CommandCallBack callBack = [&sink](const std::string& file, int line,
                                              const net::Error& err) {
    sink = {file, line, err};
  };

  model::Services services;
  services.prompt = passphrase::Read;
  services.clock = &net::SystemClock();
  services.out = &std::cout;
  const command::CommandMeta meta{.AppName = "dipharvester",
                                  .AppVersion = DIPHARVESTER_VERSION,
                                  .CallBack = &callBack,
                                  .Services = &services,
                                  .NewExchanges = model::NewExchanges};

  command::Cli cli{.name = meta.AppName,
                   .version = meta.AppVersion,
                   .args = {argv + (argc > 0 ? 1 : 0), argv + argc},
                   .commands = command::RegisterCommands(&meta),
                   .out = &std::cout,
                   .err = &std::cerr,
                   .getenv = std::getenv,
                   .executable = Executable(),
                   .beforeRun = [&] { return ApplyEnvironment(services, meta); }};
  const int code = cli.Run();

  if (sink.error) {
    std::cout.flush();
    net::Log("[ERROR] " + sink.file + ":" + std::to_string(sink.line) + " " + sink.error->message);
    return code != 0 ? code : 1;
  }
  return code;
}
