#include "model/poll_sell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "model/poll_loop.h"
#include "model/poll_report.h"
#include "model/pushover_notifier.h"
#include "net/http.h"
#include "net/ticker.h"
#include "notify/pushover.h"

namespace model {

namespace {

net::Result<std::vector<std::string>> AskCredentials(const Services& services,
                                                     const PollPart& part) {
  std::vector<std::string> answers;
  for (const std::string& name : part.CredentialNames()) {
    auto answer = services.prompt(name);
    if (!answer) return net::Fail(answer.error());
    answers.push_back(std::move(*answer));
  }
  return answers;
}

}  // namespace

net::Status RunPollingSell(const Services& services, PollPart& part, double multiplier,
                           const Markets& hold, std::int64_t level) {
  auto credentials = AskCredentials(services, part);
  if (!credentials) return net::Fail(credentials.error());
  auto keys = notify::PushoverPromptForKeys(services.prompt);
  if (!keys) return net::Fail(keys.error());
  net::HttpClient http(services.http);
  const notify::Pushover api{&http, services.endpoints.pushoverApi};
  if (!keys->userKey.empty()) {
    if (auto valid = notify::PushoverVerifyRecipient(api, keys->appKey, keys->userKey); !valid) {
      return valid;
    }
  }
  part.SetCredentials(*credentials);

  std::ostream& out = services.out != nullptr ? *services.out : std::cout;
  PushoverNotifier notifier(api, *keys);
  PollReporter report(std::string(part.DisplayName()), level, out, notifier);
  net::StopToken& stop = services.stop != nullptr ? *services.stop : net::CatchStopSignals();
  net::Clock& clock = services.clock != nullptr ? *services.clock : net::SystemClock();
  PollLoop loop(part, report, multiplier, hold, clock, stop);
  if (auto started = loop.Start(); !started) return started;

  report.Started();
  // The loop runs until it is stopped, whatever period a caller passes.
  const auto period = std::max(services.pollPeriod, std::chrono::milliseconds(1));
  net::RunTicker(
      clock, period, [&] { loop.Pass(); }, &stop);

  loop.Finish();
  out.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  stop.EndBySignal();
  return {};
}

}  // namespace model
