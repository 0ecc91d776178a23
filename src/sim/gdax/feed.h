// GDAX's WebSocket feed as the stand-in serves it: a client subscribes to products with
// {"type":"subscribe","product_ids":[...]} (optionally "channels", names or objects with their
// own "product_ids"), signed with "signature", "key", "passphrase" and "timestamp" as a REST
// request for GET /users/self (GET /users/self/verify when channels are named); the feed answers
// "subscriptions" with the channels the connection holds and from then on sends the messages of
// the venue's orders on the products of its "full" or "user" channel: "received", "open", "match"
// and "done" (reason "filled" or "canceled"), carrying "user_id" and "profile_id" on an
// authenticated connection (feed_messages.h). {"type":"heartbeat","on":true} (or the "heartbeat"
// channel) asks for one heartbeat per product every second. A subscription that fails its check
// gets an "error" message; one whose signature fails is also closed.
//
// Under today's protocol (Context::api) it is Coinbase Exchange's feed: a subscribe must name its
// channels ("full", "user", both only when authenticated, and "heartbeat"), or the connection gets
// an error and is closed; a connection that has not subscribed within kGdaxSubscribeWithin is
// dropped; the heartbeat is a channel only. The account's messages carry the product's sequence
// number without taking one of their own, and the other traders' messages move it on every
// second, so heartbeats show the market's number.
//
// Under 2018's protocol every message of a product carries the product's next sequence number,
// and a heartbeat the number of the product's last message. With the fault flag on, a connection
// is dropped without a close frame now and then (about once a minute per connection at a share
// of 1), as a lost connection looks to the client, and now and then one message is not sent to a
// connection (about one in twenty at a share of 1): under 2018's protocol only the gap in the
// sequence numbers tells.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/exchange_api.h"
#include "sim/gdax/client_oids.h"
#include "sim/gdax/wire.h"
#include "sim/websocket_server.h"

namespace sim {

// How soon today's exchange wants a new connection's subscribe.
inline constexpr std::chrono::seconds kGdaxSubscribeWithin{5};

class GdaxFeed {
 public:
  // Listens at once. `venue`, `credentials` and `clientOids` must outlive the feed.
  GdaxFeed(Context& context, Venue& venue, const GdaxCredentials& credentials,
           const GdaxClientOids& clientOids);
  ~GdaxFeed();
  GdaxFeed(const GdaxFeed&) = delete;
  GdaxFeed& operator=(const GdaxFeed&) = delete;

  // "ws://127.0.0.1:<port>".
  std::string Url() const;
  // Sends the messages of `event` to every connection subscribed to its product.
  void Publish(const Event& event);
  // Sends the heartbeats that are due, drops the connections late to subscribe and rolls the
  // fault dice, as at `now`; runs every second on its own with the machine's time.
  void Tick(Time now);
  void Tick() { Tick(Clock::now()); }

 private:
  struct Client {
    WebSocketSession* session = nullptr;
    Time opened{};
    bool subscribed = false;  // a subscribe was answered with "subscriptions"
    bool authenticated = false;
    bool heartbeatOn = false;                               // 2018's {"type":"heartbeat","on":true}
    std::map<std::string, std::set<std::string>> channels;  // name: its products
    // Whether the messages of the account's orders on `product` go to this connection.
    bool Follows(const std::string& product) const;
    // The products whose heartbeats it gets.
    std::set<std::string> Heartbeats() const;
  };
  // A channel a subscribe names, with its products.
  struct Asked {
    std::string name;
    std::vector<std::string> products;
  };

  void Opened(WebSocketSession& session);
  void Received(WebSocketSession& session, std::string_view text);
  void Closed(WebSocketSession& session);
  void Subscribe(Client& client, const std::string& text);
  // The channels a subscribe asks for; an "error" message's reason when it cannot be read.
  std::variant<std::vector<Asked>, std::string> ReadSubscribe(const std::string& text) const;
  // Checks the signature fields of an authenticated subscribe; closes the connection and
  // returns false when they fail.
  bool Authenticate(Client& client, const std::string& text, bool channelsNamed);
  void Unsubscribe(Client& client, const std::string& text);
  void SendSubscriptions(Client& client);
  void SendError(Client& client, const std::string& message, const std::string& reason);
  void Schedule();
  std::int64_t NextSequence(const std::string& product);
  bool Today() const { return context_.api == net::ApiGeneration::current; }

  Context& context_;
  Venue& venue_;
  const GdaxCredentials& credentials_;
  const GdaxClientOids& clientOids_;
  std::map<std::uint64_t, Client> clients_;
  std::map<std::string, std::int64_t> sequences_;
  std::map<std::string, std::int64_t> lastTrades_;
  std::mt19937_64 dice_;
  boost::asio::steady_timer timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WebSocketServer server_;  // last: its sessions end before the state above goes
};

}  // namespace sim
