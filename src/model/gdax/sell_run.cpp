#include "model/gdax/sell_run.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "gdax/make_api.h"
#include "gdax/request.h"
#include "model/gdax/sell_follow.h"
#include "model/gdax/sell_look.h"
#include "model/gdax/sell_orders.h"
#include "model/gdax/sell_report.h"
#include "model/gdax/sell_rest.h"
#include "model/sell/sell_session.h"
#include "net/websocket.h"

namespace model {
namespace {

net::Result<GdaxFeedCredentials> AskCredentials(const Services& services) {
  GdaxFeedCredentials credentials;
  credentials.protocol = gdax::ProtocolOf(services.api);
  const std::array<std::pair<const char*, net::SecretString*>, 3> prompts{{
      {"API secret", &credentials.secret},
      {"API key", &credentials.key},
      {"GDAX passphrase", &credentials.passphrase},
  }};
  for (const auto& [name, answer] : prompts) {
    auto typed = services.prompt(name);
    if (!typed) return net::Fail(typed.error());
    *answer = std::move(*typed);
  }
  auto user = services.prompt("GDAX user ID");
  if (!user) return net::Fail(user.error());
  credentials.userId = std::move(*user);
  if (credentials.userId.empty()) return net::Fail("GDAX user ID is required");
  // Nothing could be signed with it, not even the subscription.
  auto key = gdax::DecodeBase64(credentials.secret);
  if (!key) return net::Fail(std::string(gdax::kBadSecret));
  net::Wipe(*key);
  return credentials;
}

// Looks back over the window of `catchUp` before the feed is followed: prints a line for each buy
// fill found and, unless it is a test, hands the findings to `orders`.
net::Status LookBack(GdaxSellRest& calls, GdaxFollowed& followed, GdaxSellOrders& orders,
                     GdaxSellReport& report, net::Clock& clock, double multiplier,
                     const Markets& hold, const CatchUp& catchUp) {
  // The products of the user's open buys and of the hold list, as the feed will follow them.
  if (auto looked = followed.Look(); !looked) return net::Fail(looked.error());
  auto read = ReadGdaxHistory(calls, followed.Products(), clock.Now() - *catchUp.window,
                              [&](const std::string& text) { report.Log(text); });
  if (!read) return net::Fail(read.error());
  const std::vector<CatchUpFinding> findings = FindOwed(
      read->history, multiplier, hold,
      CatchUpMarkets{[&](const std::string& product) { return calls.Precision(product); },
                     [&](const std::string& product) { return calls.BaseCurrency(product); }});
  // Every line comes before the first order, so the user sees what the look found as a whole.
  for (const CatchUpFinding& finding : findings) report.Say(CatchUpLine(finding, catchUp.test));
  if (!catchUp.test) orders.CaughtUp(findings, read->openBuys);
  return {};
}

}  // namespace

net::Status RunGdaxSell(const Services& services, Gdax& adapter, double multiplier,
                        const Markets& hold, std::int64_t level, bool sandbox,
                        const CatchUp& catchUp, const GdaxFeedTiming& timing) {
  auto credentials = AskCredentials(services);
  if (!credentials) return net::Fail(credentials.error());
  // A look back that only prints sends no notice: the Pushover keys are not asked for.
  auto opened = SellSession::Open(services, "GDAX", {}, level, !catchUp.test);
  if (!opened) return net::Fail(opened.error());
  SellSession& session = **opened;

  const Endpoint& feed = adapter.GetInfo().WebSocket;
  GdaxSellRest calls(adapter, adapter.NewClient(credentials->secret, credentials->key,
                                                credentials->passphrase, sandbox));
  // The product list is known, and the connection open, before the first fill needs them.
  calls.Warm();

  GdaxSellReport report(level, session.Out(), session.Notices(), session.HasUserKey());
  // A failed sell or lookup is a look at the exchange like a polling loop's pass, so a shorter
  // polling period shortens its first wait too.
  const auto retryPeriod = std::min(timing.retryPeriod, services.pollPeriod);
  GdaxSellOrders orders(calls, report, session.Clock(), multiplier, hold, retryPeriod);
  GdaxFollowed followed(calls, session.Clock(), hold,
                        std::min(timing.followPeriod, services.pollPeriod));
  if (catchUp.window) {
    auto looked =
        LookBack(calls, followed, orders, report, session.Clock(), multiplier, hold, catchUp);
    if (!looked) return looked;
    if (catchUp.test) {
      session.End();
      return {};
    }
  }
  net::WebSocket socket({.connectTimeout = services.http.connectTimeout,
                         .readTimeout = timing.quietLimit,
                         .caFile = services.http.caFile,
                         .stop = &session.Stop()});
  GdaxFeedLoop loop(sandbox ? feed.Sandbox : feed.URI, std::move(*credentials), socket, followed,
                    orders, report, session.Clock(), session.Stop(), timing);
  net::Status result = loop.Run();
  orders.LogOwed();
  session.End();
  return result;
}

}  // namespace model
