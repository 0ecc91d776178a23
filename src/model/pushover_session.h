// The Pushover keys of one run and the client that sends with them: asked for once at the start
// of `sell` and `buy`, the user key checked with Pushover, then used by every notice.
#pragma once

#include <memory>

#include "model/services.h"
#include "net/http.h"
#include "net/result.h"
#include "notify/pushover.h"

namespace model {

class PushoverSession {
 public:
  // Asks for the keys and, when a user key was typed, checks it with Pushover; fails with the
  // prompt's or the check's error.
  static net::Result<std::unique_ptr<PushoverSession>> Ask(const Services& services);
  // A session without keys, asking nothing: a run that sends no notice.
  static net::Result<std::unique_ptr<PushoverSession>> Without(const Services& services);

  PushoverSession(const PushoverSession&) = delete;
  PushoverSession& operator=(const PushoverSession&) = delete;

  const notify::Pushover& Api() const { return api_; }
  const notify::PushoverKeys& Keys() const { return keys_; }

 private:
  explicit PushoverSession(const Services& services);

  net::HttpClient http_;
  notify::Pushover api_;
  notify::PushoverKeys keys_;
};

}  // namespace model
