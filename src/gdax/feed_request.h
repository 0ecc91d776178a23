// What the program sends to GDAX's WebSocket feed, one JSON text message each: the signed
// subscription to the user's messages, and the switch that asks for heartbeats. The subscription
// is signed like a REST request for GET /users/self without a body.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "net/result.h"

namespace gdax {

// One channel of today's subscription and the products it is asked for.
struct GdaxChannel {
  std::string Name;                     // "name": "user", "heartbeat"
  std::vector<std::string> ProductIDs;  // "product_ids"
};

struct GdaxSubscribe {
  std::string Type = "subscribe";       // "type"
  std::vector<std::string> ProductIDs;  // "product_ids"; 2018's, which named no channels
  std::vector<GdaxChannel> Channels;    // "channels", written in place of "product_ids"
};

// The subscription that carries the user's credentials; its members follow the GdaxSubscribe's
// in the same JSON object.
struct GdaxSubscribePrivate {
  GdaxSubscribe Subscribe;
  std::string Signature;   // "signature", Base64
  std::string Key;         // "key"
  std::string Passphrase;  // "passphrase"
  std::string Timestamp;   // "timestamp", whole seconds since 1970 as decimal digits
};

// The five products a subscription names when it is given none: GDAX's markets of 2018.
const std::vector<std::string>& FeedProducts();

// The signed subscription at time `now` for `products`. Fails with kBadSecret (which never shows
// the secret) when `secret` is not standard Base64.
net::Result<GdaxSubscribePrivate> NewGdaxSubscribePrivate(
    std::string_view secret, std::string_view key, std::string_view passphrase,
    std::chrono::system_clock::time_point now,
    const std::vector<std::string>& products = FeedProducts());

// Today's signed subscription at time `now`: the channels "user" (the account's own messages)
// and "heartbeat" (whose sequence numbers tell of lost messages, as the user's messages no longer
// carry any), each for `products`, signed over timestamp + "GET" + "/users/self/verify". Fails
// with kBadSecret as NewGdaxSubscribePrivate does.
net::Result<GdaxSubscribePrivate> NewGdaxSubscribeChannels(
    std::string_view secret, std::string_view key, std::string_view passphrase,
    std::chrono::system_clock::time_point now, const std::vector<std::string>& products);

// The channels today's subscription asks for, in order.
const std::vector<std::string>& SubscribedChannels();

// {"type":"subscribe","product_ids":[...],"signature":...,"key":...,"passphrase":...,
// "timestamp":...}; with channels, "channels":[{"name":...,"product_ids":[...]},...] in place of
// "product_ids".
std::string EncodeSubscribePrivate(const GdaxSubscribePrivate& subscribe);

struct GdaxToggle {
  std::string Type;  // "type": "heartbeat"
  bool On = false;   // "on"
};

// {"type":"heartbeat","on":true} for the heartbeat switched on.
std::string EncodeToggle(const GdaxToggle& toggle);

}  // namespace gdax
