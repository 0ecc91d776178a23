// Runs one command in-process against a mock exchange: the process arguments are set as the
// command line would give them, output goes to a string, and prompts are answered and recorded.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command/command.h"
#include "command/flag.h"
#include "model/services.h"
#include "notify/endpoint.h"
#include "support/mock_exchange.h"
#include "support/test_clock.h"

namespace testsupport {

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() {
    ON_CALL(mock, IsMarket(::testing::_)).WillByDefault([](const std::string& name) {
      return name == "BTC-EUR" || name == "ETH-EUR" || name == "LTC-EUR";
    });
    services.out = &out;
    services.clock = &clock;
    services.endpoints.Set(notify::kPushoverEndpoint, "http://127.0.0.1:9/1");
    services.prompt = [this](std::string_view name) -> net::Result<std::string> {
      prompted.emplace_back(name);
      const auto answer = answers.find(std::string(name));
      return answer == answers.end() ? std::string{} : answer->second;
    };
    meta.AppName = "dipharvester";
    meta.AppVersion = "1.2.3";
    meta.CallBack = &callBack;
    meta.Services = &services;
    meta.NewExchanges = [this](const model::Services&) { return TableOf(mock); };
  }

  // Runs `Cmd` as "dipharvester <word> <args...>" and returns its exit code.
  template <class Cmd>
  int Run(const std::string& word, const std::vector<std::string>& args) {
    std::vector<std::string> line{"/usr/local/bin/dipharvester", word};
    line.insert(line.end(), args.begin(), args.end());
    command::SetProcessArgs(line);
    Cmd cmd(&meta);
    return cmd.Run(args);
  }

  // The message handed to the error sink, or nothing when no error was reported.
  std::optional<std::string> ErrorMessage() const {
    if (!error) return std::nullopt;
    return error->message;
  }

  ::testing::NiceMock<MockExchange> mock;
  model::Services services;
  command::CommandMeta meta;
  std::ostringstream out;
  TestClock clock;
  std::map<std::string, std::string> answers;
  std::vector<std::string> prompted;

  std::string errorFile;
  int errorLine = 0;
  std::optional<net::Error> error;
  command::CommandCallBack callBack = [this](const std::string& file, int line,
                                             const net::Error& err) {
    errorFile = file;
    errorLine = line;
    error = err;
  };
};

}  // namespace testsupport
