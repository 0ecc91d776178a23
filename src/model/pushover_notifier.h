// Notices of the sell loops through Pushover, with the keys that the user typed at the start.
#pragma once

#include <string_view>

#include "model/sell/poll_report.h"
#include "notify/pushover.h"

namespace model {

class PushoverNotifier final : public Notifier {
 public:
  // `api` must outlive the notifier. Without keys every send fails with Pushover's own message.
  PushoverNotifier(const notify::Pushover& api, notify::PushoverKeys keys);

  net::Status Send(std::string_view title, std::string_view message) override;

 private:
  const notify::Pushover& api_;
  notify::PushoverKeys keys_;
};

}  // namespace model
