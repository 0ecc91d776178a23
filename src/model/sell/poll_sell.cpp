#include "model/sell/poll_sell.h"

#include <algorithm>
#include <chrono>

#include "model/sell/poll_loop.h"
#include "model/sell/sell_session.h"
#include "net/ticker.h"

namespace model {

net::Status RunPollingSell(const Services& services, PollPart& part, double multiplier,
                           const Markets& hold, std::int64_t level, const CatchUp& catchUp) {
  // A look back that only prints sends no notice: the Pushover keys are not asked for.
  auto opened =
      SellSession::Open(services, part.DisplayName(), part.CredentialNames(), level, !catchUp.test);
  if (!opened) return net::Fail(opened.error());
  SellSession& session = **opened;
  part.SetCredentials(session.TakeCredentials());

  PollLoop loop(part, session.Report(), multiplier, hold, session.Clock(), session.Stop());
  if (auto started = loop.Start(); !started) return started;
  if (auto looked = loop.LookBack(catchUp); !looked) return looked;
  if (catchUp.test) {
    session.End();
    return {};
  }

  session.Report().Started();
  // The loop runs until it is stopped, whatever period a caller passes.
  const auto period = std::max(services.pollPeriod, std::chrono::milliseconds(1));
  net::RunTicker(
      session.Clock(), period, [&] { loop.Pass(); }, &session.Stop());

  loop.Finish();
  session.End();
  return {};
}

}  // namespace model
