// What every sell loop does around its passes, whatever drives them (a poll on a ticker, or an
// exchange's feed): ask for the exchange's credentials and the Pushover keys (the user key checked
// with Pushover), build the reporter of events and notices, take over the stop signals, and at
// the end flush the output and end the process by the signal that stopped it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/pushover_notifier.h"
#include "model/pushover_session.h"
#include "model/sell/poll_report.h"
#include "model/services.h"
#include "net/clock.h"
#include "net/interrupt.h"
#include "net/result.h"

namespace model {

class SellSession {
 public:
  // Asks for `credentialNames` in order, then, unless `notices` is false (a run that only
  // prints), for the Pushover keys. Fails with the first prompt error or a failed check of the
  // user key, before anything is printed. `name` heads the notice titles and the start line;
  // `level` is the notification level.
  static net::Result<std::unique_ptr<SellSession>> Open(
      const Services& services, std::string_view name,
      const std::vector<std::string>& credentialNames, std::int64_t level, bool notices = true);

  SellSession(const SellSession&) = delete;
  SellSession& operator=(const SellSession&) = delete;

  // The answers to the credential prompts, in order; handed over once, so that the session keeps
  // no copy of the secrets.
  std::vector<std::string> TakeCredentials() { return std::move(credentials_); }

  PollReporter& Report() { return *report_; }
  net::Clock& Clock() { return clock_; }
  // Asked for by SIGINT, SIGTERM and SIGHUP in the program; the driver ends after its pass.
  const net::StopToken& Stop() const { return stop_; }
  std::ostream& Out() { return out_; }
  // Where notices go, for a driver that words its own; and whether the user typed a Pushover
  // user key, without which no notice can be delivered.
  Notifier& Notices() { return notifier_; }
  bool HasUserKey() const { return !pushover_->Keys().userKey.empty(); }

  // The driver has ended: flushes every output and, when a signal asked for the stop, ends the
  // process by that signal. Returns when the stop came from elsewhere.
  void End();

 private:
  SellSession(const Services& services, std::unique_ptr<PushoverSession> pushover,
              std::string_view name, std::int64_t level);

  std::vector<std::string> credentials_;
  std::unique_ptr<PushoverSession> pushover_;
  PushoverNotifier notifier_;
  std::ostream& out_;
  std::unique_ptr<PollReporter> report_;
  net::Clock& clock_;
  net::StopToken& stop_;
};

}  // namespace model
