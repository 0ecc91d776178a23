// The repetition of `buy --repeat`: the ladder again on every tick of a periodic timer, with the
// client and Pushover keys typed at the start. An error of one repetition never ends the loop:
// it is logged and, when the user typed a Pushover user key, pushed to the user's phone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

#include "command/ladder.h"
#include "model/exchange.h"
#include "net/clock.h"
#include "net/result.h"
#include "net/ticker.h"
#include "notify/pushover.h"

namespace command {

// Sends one notice; notify::PushoverSendMessage in the program.
using NoticeSender = std::function<net::Status(std::string_view appKey, std::string_view userKey,
                                               std::string_view message, std::string_view title)>;

// What the repetition works with.
struct Repetition {
  net::Clock* clock = nullptr;
  std::ostream* out = nullptr;  // where each repetition prints its ladder
  NoticeSender send;
  std::uint64_t maxTicks = net::kNoTickLimit;  // only tests end the repetition
};

// Runs `buy` (never in test mode) once every `d`, the first time one period after the call; logs
// and (with a user key) pushes each error with the title "<exchange> - ERROR". Never returns
// unless `repetition.maxTicks` bounds it.
void buyEvery(std::chrono::nanoseconds d, const model::Client& client, model::Exchange& exchange,
              const LadderOptions& options, const notify::PushoverKeys& keys,
              const Repetition& repetition);

}  // namespace command
