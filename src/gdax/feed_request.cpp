#include "gdax/feed_request.h"

#include "gdax/request.h"
#include "net/json_writer.h"

namespace gdax {

const std::vector<std::string>& FeedProducts() {
  static const std::vector<std::string> products{"BTC-EUR", "ETH-EUR", "LTC-EUR", "ETH-BTC",
                                                 "LTC-BTC"};
  return products;
}

net::Result<GdaxSubscribePrivate> NewGdaxSubscribePrivate(
    std::string_view secret, std::string_view key, std::string_view passphrase,
    std::chrono::system_clock::time_point now, const std::vector<std::string>& products) {
  GdaxSubscribePrivate subscribe;
  subscribe.Timestamp = Timestamp(now);
  auto signature =
      gdaxGenerateSignature(SignedText(subscribe.Timestamp, "GET", "/users/self", ""), secret);
  if (!signature) return net::Fail(signature.error());
  subscribe.Subscribe.ProductIDs = products;
  subscribe.Signature = std::move(*signature);
  subscribe.Key = key;
  subscribe.Passphrase = passphrase;
  return subscribe;
}

const std::vector<std::string>& SubscribedChannels() {
  static const std::vector<std::string> channels{"user", "heartbeat"};
  return channels;
}

net::Result<GdaxSubscribePrivate> NewGdaxSubscribeChannels(
    std::string_view secret, std::string_view key, std::string_view passphrase,
    std::chrono::system_clock::time_point now, const std::vector<std::string>& products) {
  GdaxSubscribePrivate subscribe;
  subscribe.Timestamp = Timestamp(now);
  auto signature = gdaxGenerateSignature(
      SignedText(subscribe.Timestamp, "GET", "/users/self/verify", ""), secret);
  if (!signature) return net::Fail(signature.error());
  for (const std::string& name : SubscribedChannels()) {
    subscribe.Subscribe.Channels.push_back({name, products});
  }
  subscribe.Signature = std::move(*signature);
  subscribe.Key = key;
  subscribe.Passphrase = passphrase;
  return subscribe;
}

namespace {

void WriteProducts(net::json::Writer& writer, const std::vector<std::string>& products) {
  writer.Key("product_ids").BeginArray();
  for (const std::string& product : products) writer.String(product);
  writer.EndArray();
}

}  // namespace

std::string EncodeSubscribePrivate(const GdaxSubscribePrivate& subscribe) {
  net::json::Writer writer;
  writer.BeginObject().Key("type").String(subscribe.Subscribe.Type);
  if (subscribe.Subscribe.Channels.empty()) {
    WriteProducts(writer, subscribe.Subscribe.ProductIDs);
  } else {
    writer.Key("channels").BeginArray();
    for (const GdaxChannel& channel : subscribe.Subscribe.Channels) {
      writer.BeginObject().Key("name").String(channel.Name);
      WriteProducts(writer, channel.ProductIDs);
      writer.EndObject();
    }
    writer.EndArray();
  }
  writer.Key("signature")
      .String(subscribe.Signature)
      .Key("key")
      .String(subscribe.Key)
      .Key("passphrase")
      .String(subscribe.Passphrase)
      .Key("timestamp")
      .String(subscribe.Timestamp)
      .EndObject();
  // Only texts are written, which cannot fail.
  return writer.Take().value_or("");
}

std::string EncodeToggle(const GdaxToggle& toggle) {
  net::json::Writer writer;
  writer.BeginObject().Key("type").String(toggle.Type).Key("on").Bool(toggle.On).EndObject();
  return writer.Take().value_or("");
}

}  // namespace gdax
