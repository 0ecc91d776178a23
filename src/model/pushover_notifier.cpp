#include "model/pushover_notifier.h"

#include <utility>

namespace model {

PushoverNotifier::PushoverNotifier(const notify::Pushover& api, notify::PushoverKeys keys)
    : api_(api), keys_(std::move(keys)) {}

net::Status PushoverNotifier::Send(std::string_view title, std::string_view message) {
  return notify::PushoverSendMessage(api_, keys_.appKey, keys_.userKey, message, title);
}

}  // namespace model
