// GDAX's WebSocket feed as the stand-in serves it: a client subscribes to products with
// {"type":"subscribe","product_ids":[...]} (optionally "channels"), signed with "signature",
// "key", "passphrase" and "timestamp" as a REST request for GET /users/self (GET
// /users/self/verify when channels are named); the feed answers "subscriptions" and from then on
// sends the messages of the venue's orders on those products: "received", "open", "match" and
// "done" (reason "filled" or "canceled"), carrying "user_id" and "profile_id" on an
// authenticated connection. {"type":"heartbeat","on":true} (or the "heartbeat" channel) asks
// for one heartbeat per product every second. A subscription that fails its check gets an
// "error" message and a normal close.
//
// Every message of a product carries the product's next sequence number, and a heartbeat the
// number of the product's last message. With the fault flag on, a connection is dropped without
// a close frame now and then (about once a minute per connection at a share of 1), as a lost
// connection looks to the client, and now and then one message is not sent to a connection
// (about one in twenty at a share of 1): only the gap in the sequence numbers tells.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/exchange_api.h"
#include "sim/gdax/wire.h"
#include "sim/websocket_server.h"

namespace sim {

class GdaxFeed {
 public:
  // Listens at once. `venue` and `credentials` must outlive the feed.
  GdaxFeed(Context& context, Venue& venue, const GdaxCredentials& credentials);
  ~GdaxFeed();
  GdaxFeed(const GdaxFeed&) = delete;
  GdaxFeed& operator=(const GdaxFeed&) = delete;

  // "ws://127.0.0.1:<port>".
  std::string Url() const;
  // Sends the messages of `event` to every connection subscribed to its product.
  void Publish(const Event& event);
  // Sends the heartbeats that are due and rolls the fault dice; runs every second on its own.
  void Tick();

 private:
  struct Client {
    WebSocketSession* session = nullptr;
    std::set<std::string> products;
    bool authenticated = false;
    bool heartbeat = false;
  };

  void Opened(WebSocketSession& session);
  void Received(WebSocketSession& session, std::string_view text);
  void Closed(WebSocketSession& session);
  void Subscribe(Client& client, const std::string& text);
  void Unsubscribe(Client& client, const std::string& text);
  void SendSubscriptions(Client& client);
  void SendError(Client& client, const std::string& message, const std::string& reason);
  void Schedule();
  std::int64_t NextSequence(const std::string& product);

  Context& context_;
  Venue& venue_;
  const GdaxCredentials& credentials_;
  std::map<std::uint64_t, Client> clients_;
  std::map<std::string, std::int64_t> sequences_;
  std::map<std::string, std::int64_t> lastTrades_;
  std::mt19937_64 dice_;
  boost::asio::steady_timer timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WebSocketServer server_;  // last: its sessions end before the state above goes
};

}  // namespace sim
