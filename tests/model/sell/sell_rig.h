// What the sell-loop tests share: prompts answered from a table (Pushover's keys valid) and
// recorded, the fake Pushover over HTTPS, and a TestClock that runs the step of `before` ahead
// of each pass and asks the loop to stop once `passes` passes have run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/services.h"
#include "net/interrupt.h"
#include "net/result.h"
#include "notify/endpoint.h"
#include "support/fake_pushover.h"
#include "support/test_clock.h"
#include "support/test_tls.h"
#include "support/text_lines.h"

namespace testsupport {

struct SellRig {
  SellRig() {
    services.prompt = [this](std::string_view name) -> net::Result<std::string> {
      asked.emplace_back(name);
      const auto found = answers.find(std::string(name));
      if (found == answers.end()) return net::Fail("no terminal");
      return found->second;
    };
    services.clock = &clock;
    services.out = &out;
    services.http.caFile = TestCertificates().caFile;
    services.endpoints.Set(notify::kPushoverEndpoint, pushover.BaseUrl());
    services.stop = &stop;
    clock.OnWake([this](std::size_t sleeps) {
      if (const auto step = before.find(sleeps); step != before.end()) step->second();
      if (sleeps > passes) stop.Request();
    });
  }
  // The prompt and the clock hold `this`.
  SellRig(const SellRig&) = delete;
  SellRig& operator=(const SellRig&) = delete;

  // Runs one sell loop, with what it logs caught in `log`.
  net::Status Logged(const std::function<net::Status()>& sell) {
    ::testing::internal::CaptureStderr();
    auto status = sell();
    log = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // What the loop printed, line by line.
  std::vector<std::string> Lines() const { return testsupport::Lines(out.str()); }
  // The values of `field` ("title", "message" ...) in the notices sent, in order.
  std::vector<std::string> Notices(const char* field) const {
    std::vector<std::string> values;
    for (const auto& form : pushover.Messages()) {
      for (const auto& [name, value] : form) {
        if (name == field) values.push_back(value);
      }
    }
    return values;
  }

  std::map<std::string, std::string> answers{{"Pushover Application Key", FakePushover::kAppToken},
                                             {"Pushover User Key", FakePushover::kUserKey}};
  std::vector<std::string> asked;
  std::size_t passes = 1;
  std::map<std::size_t, std::function<void()>> before;  // by pass number, from 1
  FakePushover pushover;
  TestClock clock;
  net::StopToken stop;
  std::ostringstream out;
  std::string log;
  model::Services services;
};

}  // namespace testsupport
