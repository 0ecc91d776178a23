// TEMPORARY stand-ins for the Pushover functions, whose own source file is not on this branch
// yet. They let the command tests link; delete this file (and pending_links.h) as soon as the
// real definitions are merged.
#include "notify/pushover.h"

namespace notify {

net::Result<PushoverKeys> PushoverPromptForKeys(const passphrase::Prompt& prompt) {
  PushoverKeys keys;
  auto app = prompt("Pushover Application Key");
  if (!app) return net::Fail(app.error());
  keys.appKey = *app;
  if (keys.appKey.empty()) return keys;
  auto user = prompt("Pushover User Key");
  if (!user) return net::Fail(user.error());
  keys.userKey = *user;
  return keys;
}

net::Status PushoverVerifyRecipient(const Pushover&, std::string_view, std::string_view) {
  return {};
}

net::Status PushoverSendMessage(const Pushover&, std::string_view, std::string_view,
                                std::string_view, std::string_view) {
  return net::Fail("pushover: not linked");
}

}  // namespace notify

namespace testing_support {

int PendingLinksAnchor() { return 0; }

}  // namespace testing_support
