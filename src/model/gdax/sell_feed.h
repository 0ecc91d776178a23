// The GDAX sell loop: follows the user's messages on GDAX's WebSocket feed and answers each buy
// that is done, filled or canceled after filling in part, at once with a limit sell order of what
// it filled (sell_orders.h).
//
// One connection: look at the user's open orders for the products to follow (sell_follow.h),
// open, send the signed subscription to them, print "Listening to <feed>...", switch the
// heartbeat on, then read message after message. Every way a connection ends is a loss that the
// loop recovers from by connecting again: a close by the peer whatever its status (1000
// included: the feed's end of a session is not the user's), a connection lost without a close
// frame, one that stays silent for the quiet limit (heartbeats come every second), a protocol
// violation, and a message that cannot be read (a member of an unexpected form), which is
// reported and the connection closed. The first reconnection after a connection that held is at
// once; after each connection that ended (or could not be made) within the hold time the pause
// grows, from the first pause doubling up to the longest, so a peer that keeps closing is not
// hammered. Opening the very first connection must succeed, or the loop ends with its error.
// While it listens, the loop looks at the open orders again every follow period and subscribes to
// each product it finds new. An error message of the feed itself (a subscription it refused) is
// reported to the user, and so, once, is a message of one of the user's open orders (as the last
// look listed them) that names another user id: the id typed is then wrong.
// Pauses run on the injectable clock, and the stop token ends the loop between two steps.
//
// The feed numbers the messages of each product ("sequence"), and a heartbeat carries the number
// of its product's last message: a number that skips one means messages were dropped while the
// connection stayed up, and the fills of that product are read over REST as after a
// reconnection.
//
// Messages sent while the feed was down are lost. After every reconnection, before reading on,
// the loop has the user's fills of the followed products read over REST, from a minute before the
// time of the last message seen (GDAX's time) but never from before the first one, and each done
// buy among them that was not answered yet is answered (GdaxSellOrders::CatchUp).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "gdax/feed_message.h"
#include "gdax/protocol.h"
#include "model/gdax/sell_follow.h"
#include "model/gdax/sell_orders.h"
#include "model/gdax/sell_report.h"
#include "model/sell/outage.h"
#include "net/clock.h"
#include "net/interrupt.h"
#include "net/result.h"
#include "net/secret.h"
#include "net/websocket.h"

namespace model {

struct GdaxFeedTiming {
  std::chrono::milliseconds quietLimit{30'000};  // silence after which a connection is lost
  std::chrono::milliseconds holdTime{30'000};    // a connection open this long has held
  std::chrono::milliseconds firstPause{1'000};   // before reconnecting after a quick failure
  std::chrono::milliseconds longestPause{60'000};
  std::chrono::milliseconds retryPeriod{30'000};   // first wait before an owed sell is retried
  std::chrono::milliseconds followPeriod{60'000};  // between two looks at the open orders
};

struct GdaxFeedCredentials {
  net::SecretString secret;  // standard Base64, checked before the loop starts
  net::SecretString key;
  net::SecretString passphrase;
  std::string userId;  // the GDAX user whose messages count
  // The protocol the subscription is written and signed for (gdax/make_api.h picks it).
  gdax::Protocol protocol = gdax::Protocol::v2018;
};

class GdaxFeedLoop {
 public:
  // Everything passed must outlive the loop. `socket` carries the time limits and the stop.
  GdaxFeedLoop(std::string feedUrl, GdaxFeedCredentials credentials, net::WebSocket& socket,
               GdaxFollowed& followed, GdaxSellOrders& orders, GdaxSellReport& report,
               net::Clock& clock, const net::StopToken& stop, GdaxFeedTiming timing);

  // Runs until an error ends it (returned) or the stop is asked for (nothing returned).
  net::Status Run();

 private:
  // How one connection ended: with the loop's result, or with a failure to reconnect after.
  struct Ending {
    bool reconnect = false;
    net::Status result;
  };

  Ending Connection(bool first);
  Ending Listen();
  // Sends the signed subscription to `products`.
  net::Status Subscribe(const std::vector<std::string>& products);
  // Tells of a "subscriptions" answer that lacks one of the channels asked for.
  void CheckSubscriptions(const gdax::GdaxMessage& message);
  // Looks at the open orders and subscribes to the products it finds new, after which what was
  // filled there before is read over REST; fails when the subscription could not be sent.
  net::Status FollowNew();
  // Reads the followed products' fills since the last sweep (today's protocol, once a period).
  void Sweep();
  // Looks at the open orders for new products to follow; none when the look failed.
  std::optional<std::vector<std::string>> LookAtOrders();
  void Handle(const gdax::GdaxMessage& message, std::string_view raw);
  std::chrono::milliseconds Pause(int quickFailures) const;
  // Where the look at the fills after a reconnection starts.
  net::Clock::TimePoint CatchUpSince() const;
  // Notes the sequence number of `message`; reads the fills of its product when messages before
  // it were dropped.
  void CheckSequence(const gdax::GdaxMessage& message);

  std::string feedUrl_;
  GdaxFeedCredentials credentials_;
  net::WebSocket& socket_;
  GdaxFollowed& followed_;
  GdaxSellOrders& orders_;
  GdaxSellReport& report_;
  // Lost connections, and failed looks at the open orders, each told of as one outage.
  Outage feedOutage_{"GDAX's feed", report_};
  Outage restOutage_{"GDAX", report_};
  net::Clock& clock_;
  const net::StopToken& stop_;
  GdaxFeedTiming timing_;
  gdax::GdaxMessageDecoder decoder_;
  net::Clock::TimePoint started_{};                 // when Run began, by the loop's clock
  std::optional<net::Clock::TimePoint> firstSeen_;  // GDAX's time of the first message
  std::optional<net::Clock::TimePoint> lastSeen_;   // and of the last one
  std::optional<net::Clock::TimePoint> swept_;      // our time of the last sweep
  bool toldOfUserId_ = false;  // that the user's order came under another user id
  // The last sequence number of each product on this connection; only followed products.
  std::map<std::string, std::int64_t> sequences_;
};

}  // namespace model
