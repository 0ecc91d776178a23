#include "model/pushover_session.h"

#include <utility>

#include "notify/endpoint.h"

namespace model {

PushoverSession::PushoverSession(const Services& services)
    : http_(services.http), api_{&http_, services.endpoints[notify::kPushoverEndpoint]} {}

net::Result<std::unique_ptr<PushoverSession>> PushoverSession::Ask(const Services& services) {
  auto keys = notify::PushoverPromptForKeys(services.prompt);
  if (!keys) return net::Fail(keys.error());
  std::unique_ptr<PushoverSession> session(new PushoverSession(services));
  session->keys_ = std::move(*keys);
  if (!session->keys_.userKey.empty()) {
    auto valid = notify::PushoverVerifyRecipient(session->api_, session->keys_.appKey,
                                                 session->keys_.userKey);
    if (!valid) return net::Fail(valid.error());
  }
  return session;
}

net::Result<std::unique_ptr<PushoverSession>> PushoverSession::Without(const Services& services) {
  return std::unique_ptr<PushoverSession>(new PushoverSession(services));
}

}  // namespace model
