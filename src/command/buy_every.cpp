#include "command/buy_every.h"

#include <string>

#include "net/log.h"

namespace command {

void buyEvery(std::chrono::nanoseconds d, const model::Client& client, model::Exchange& exchange,
              const LadderOptions& options, const notify::PushoverKeys& keys,
              const Repetition& repetition) {
  LadderOptions live = options;
  live.test = false;
  const std::string title = exchange.GetInfo().Name + " - ERROR";
  const auto pass = [&] {
    const net::Status done = buy(client, exchange, live, *repetition.out);
    if (done) return;
    net::Log(done.error().message);
    // A failed notice must not stop the repetition; the error is in the log already.
    if (!keys.userKey.empty() && repetition.send) {
      (void)repetition.send(keys.appKey, keys.userKey, done.error().message, title);
    }
  };
  net::RunTicker(*repetition.clock, d, pass, nullptr, repetition.maxTicks);
}

}  // namespace command
