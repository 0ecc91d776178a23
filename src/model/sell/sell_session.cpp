/*
 * Asks first and builds second: Open gathers the credential answers and the Pushover session, and
 * a failure there returns before any SellSession exists. The constructor then chains the parts,
 * with notices going from the reporter through the notifier to the Pushover session. The driver
 * calls End last, since it may not return.
 */
#include "model/sell/sell_session.h"

#include <cstdio>
#include <iostream>
#include <utility>

namespace model {

// Members are initialised in the order the class declares them: `pushover_` must come before
// `notifier_`, which is built from it, and `out_` and `notifier_` before the reporter that refers
// to them.
SellSession::SellSession(const Services& services, std::unique_ptr<PushoverSession> pushover,
                         std::string_view name, std::int64_t level)
    : pushover_(std::move(pushover)),
      notifier_(pushover_->Api(), pushover_->Keys()),
      out_(services.out != nullptr ? *services.out : std::cout),
      report_(std::make_unique<PollReporter>(std::string(name), level, out_, notifier_)),
      clock_(ClockOf(services)),
      // Taken over only once the prompts are done: until then a signal ends the process at once
      // (with the terminal restored by the prompt).
      stop_(services.stop != nullptr ? *services.stop : net::CatchStopSignals()) {}

net::Result<std::unique_ptr<SellSession>> SellSession::Open(
    const Services& services, std::string_view name,
    const std::vector<std::string>& credentialNames, std::int64_t level, bool notices) {
  std::vector<std::string> answers;
  for (const std::string& credential : credentialNames) {
    auto answer = services.prompt(credential);
    if (!answer) return net::Fail(answer.error());
    answers.push_back(std::move(*answer));
  }
  auto pushover = notices ? PushoverSession::Ask(services) : PushoverSession::Without(services);
  if (!pushover) return net::Fail(pushover.error());
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<SellSession> session(
      new SellSession(services, std::move(*pushover), name, level));
  session->credentials_ = std::move(answers);
  return session;
}

void SellSession::End() {
  // Flushing comes first, because a process ended by a signal does not write out its buffered
  // output.
  out_.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  stop_.EndBySignal();
}

}  // namespace model
