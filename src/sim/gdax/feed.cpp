#include "sim/gdax/feed.h"

#include <simdjson.h>

#include <chrono>

#include "net/json_writer.h"

namespace sim {
namespace {

constexpr std::chrono::seconds kHeartbeatPeriod{1};
// At a fault share of 1 a connection is dropped about once in this many seconds, and one message
// in this many is not sent to it (its sequence number is used all the same).
constexpr double kSecondsPerDrop = 60;
constexpr double kMessagesPerLoss = 20;
constexpr std::uint16_t kCloseNormal = 1000;
constexpr int kSizeDecimals = 8;

std::string SideName(Side side) {
  return side == Side::buy ? "buy" : "sell";
}

std::string Take(net::json::Writer& writer) {
  // Only texts, integers and booleans are written, which cannot fail.
  return writer.Take().value_or("{}");
}

// The channels a subscription names: "full" when it names none. Entries are names or objects
// with a "name" (and their own "product_ids", added to `products`).
bool ReadChannels(simdjson::dom::object object, std::vector<std::string>& channels,
                  std::vector<std::string>& products) {
  simdjson::dom::element value;
  if (object.at_key("channels").get(value) != simdjson::SUCCESS) return true;
  simdjson::dom::array list;
  if (value.get(list) != simdjson::SUCCESS) return false;
  for (simdjson::dom::element entry : list) {
    std::string_view name;
    if (entry.get(name) == simdjson::SUCCESS) {
      channels.emplace_back(name);
      continue;
    }
    simdjson::dom::object channel;
    if (entry.get(channel) != simdjson::SUCCESS ||
        channel.at_key("name").get(name) != simdjson::SUCCESS) {
      return false;
    }
    channels.emplace_back(name);
    simdjson::dom::array ids;
    if (channel.at_key("product_ids").get(ids) == simdjson::SUCCESS) {
      for (simdjson::dom::element id : ids) {
        std::string_view text;
        if (id.get(text) != simdjson::SUCCESS) return false;
        products.emplace_back(text);
      }
    }
  }
  return true;
}

std::string Member(simdjson::dom::object object, std::string_view name) {
  std::string_view text;
  if (object.at_key(name).get(text) != simdjson::SUCCESS) return "";
  return std::string(text);
}

}  // namespace

GdaxFeed::GdaxFeed(Context& context, Venue& venue, const GdaxCredentials& credentials)
    : context_(context),
      venue_(venue),
      credentials_(credentials),
      dice_(context.venue.seed ^ 0x6764617866656564ULL),
      timer_(context.io),
      server_(context.io, {.opened = [this](WebSocketSession& session) { Opened(session); },
                           .message = [this](WebSocketSession& session,
                                             std::string_view text) { Received(session, text); },
                           .closed = [this](WebSocketSession& session) { Closed(session); }}) {
  Schedule();
}

GdaxFeed::~GdaxFeed() {
  *alive_ = false;
  timer_.cancel();
}

std::string GdaxFeed::Url() const {
  return server_.Url();
}

void GdaxFeed::Schedule() {
  timer_.expires_after(kHeartbeatPeriod);
  timer_.async_wait([this, alive = std::weak_ptr<bool>(alive_)](boost::system::error_code ec) {
    const auto held = alive.lock();
    if (ec || !held || !*held) return;
    Tick();
    Schedule();
  });
}

void GdaxFeed::Opened(WebSocketSession& session) {
  clients_[session.Id()].session = &session;
  context_.log.Write("GDAX", "feed",
                     {{"what", "connected"}, {"connection", std::to_string(session.Id())}});
}

void GdaxFeed::Closed(WebSocketSession& session) {
  clients_.erase(session.Id());
  context_.log.Write("GDAX", "feed",
                     {{"what", "closed"}, {"connection", std::to_string(session.Id())}});
}

void GdaxFeed::Received(WebSocketSession& session, std::string_view text) {
  auto found = clients_.find(session.Id());
  if (found == clients_.end()) return;
  Client& client = found->second;
  const std::string body(text);
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(body).get(object) != simdjson::SUCCESS) {
    return SendError(client, "Failed to parse message", "malformed JSON");
  }
  const std::string type = Member(object, "type");
  if (type == "subscribe") return Subscribe(client, body);
  if (type == "unsubscribe") return Unsubscribe(client, body);
  if (type == "heartbeat") {
    bool on = false;
    if (object.at_key("on").get(on) != simdjson::SUCCESS) {
      return SendError(client, "Failed to parse message", "\"on\" must be true or false");
    }
    client.heartbeat = on;
    return;
  }
  SendError(client, "Failed to subscribe",
            "Type has to be either subscribe, unsubscribe or heartbeat");
}

void GdaxFeed::Subscribe(Client& client, const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text).get(object) != simdjson::SUCCESS) return;
  std::vector<std::string> products;
  simdjson::dom::element ids;
  if (object.at_key("product_ids").get(ids) == simdjson::SUCCESS) {
    simdjson::dom::array list;
    if (ids.get(list) != simdjson::SUCCESS) {
      return SendError(client, "Failed to subscribe", "product_ids must be a list");
    }
    for (simdjson::dom::element id : list) {
      std::string_view name;
      if (id.get(name) != simdjson::SUCCESS) {
        return SendError(client, "Failed to subscribe", "product_ids must be texts");
      }
      products.emplace_back(name);
    }
  }
  std::vector<std::string> channels;
  const bool namedChannels = object.at_key("channels").error() == simdjson::SUCCESS;
  if (!ReadChannels(object, channels, products)) {
    return SendError(client, "Failed to subscribe", "malformed channels");
  }
  if (products.empty()) return SendError(client, "Failed to subscribe", "No product ids provided");
  for (const std::string& product : products) {
    if (venue_.FindMarket(product) == nullptr) {
      return SendError(client, "Failed to subscribe", product + " is not a valid product");
    }
  }
  for (const std::string& channel : channels) {
    static const std::set<std::string> kServed{"full", "user", "heartbeat"};
    if (!kServed.contains(channel)) {
      return SendError(client, "Failed to subscribe", channel + " is not a valid channel");
    }
  }
  const bool signedRequest = object.at_key("signature").error() == simdjson::SUCCESS ||
                             object.at_key("key").error() == simdjson::SUCCESS;
  if (signedRequest) {
    const GdaxSigned sent{Member(object, "key"), Member(object, "signature"),
                          Member(object, "timestamp"), Member(object, "passphrase")};
    const std::string problem =
        GdaxCheckSigned(sent, credentials_, "GET",
                        namedChannels ? "/users/self/verify" : "/users/self", "", Clock::now());
    if (!problem.empty()) {
      context_.log.Write("GDAX", "rejected",
                         {{"path", namedChannels ? "/users/self/verify" : "/users/self"},
                          {"connection", std::to_string(client.session->Id())},
                          {"reason", problem}});
      SendError(client, "Sorry, you could not be authenticated: Bad Request", problem);
      client.session->Close(kCloseNormal);
      return;
    }
    client.authenticated = true;
  } else {
    for (const std::string& channel : channels) {
      if (channel == "user") {
        return SendError(client, "Failed to subscribe", "user channel requires authentication");
      }
    }
  }
  for (const std::string& channel : channels) {
    if (channel == "heartbeat") client.heartbeat = true;
  }
  client.products.insert(products.begin(), products.end());
  context_.log.Write("GDAX", "feed",
                     {{"what", "subscribed"},
                      {"connection", std::to_string(client.session->Id())},
                      {"authenticated", client.authenticated ? "yes" : "no"}});
  SendSubscriptions(client);
}

void GdaxFeed::Unsubscribe(Client& client, const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text).get(object) != simdjson::SUCCESS) return;
  simdjson::dom::array list;
  if (object.at_key("product_ids").get(list) == simdjson::SUCCESS) {
    for (simdjson::dom::element id : list) {
      std::string_view name;
      if (id.get(name) == simdjson::SUCCESS) client.products.erase(std::string(name));
    }
  } else {
    client.products.clear();
  }
  SendSubscriptions(client);
}

void GdaxFeed::SendSubscriptions(Client& client) {
  net::json::Writer writer;
  writer.BeginObject().Key("type").String("subscriptions").Key("channels").BeginArray();
  const auto channel = [&](std::string_view name) {
    writer.BeginObject().Key("name").String(name).Key("product_ids").BeginArray();
    for (const std::string& product : client.products) writer.String(product);
    writer.EndArray().EndObject();
  };
  if (!client.products.empty()) {
    channel("full");
    if (client.heartbeat) channel("heartbeat");
  }
  writer.EndArray().EndObject();
  client.session->Send(Take(writer));
}

void GdaxFeed::SendError(Client& client, const std::string& message, const std::string& reason) {
  net::json::Writer writer;
  writer.BeginObject()
      .Key("type")
      .String("error")
      .Key("message")
      .String(message)
      .Key("reason")
      .String(reason)
      .EndObject();
  client.session->Send(Take(writer));
}

std::int64_t GdaxFeed::NextSequence(const std::string& product) {
  auto [entry, added] = sequences_.try_emplace(product, 10);
  return ++entry->second;
}

void GdaxFeed::Publish(const Event& event) {
  const Order& order = event.order;
  const MarketTerms* market = venue_.FindMarket(order.market);
  if (market == nullptr) return;
  if (event.fill) lastTrades_[order.market] = static_cast<std::int64_t>(event.fill->id);
  const std::int64_t sequence = NextSequence(order.market);
  const std::string id = GdaxOrderId(order.id);
  const std::string price = GdaxFixed(order.price, market->priceDecimals);
  const auto write = [&](bool withUser) {
    net::json::Writer writer;
    writer.BeginObject();
    switch (event.kind) {
      case Event::Kind::received:
        writer.Key("type").String("received").Key("time").String(GdaxTimeText(order.created));
        writer.Key("product_id").String(order.market).Key("sequence").Integer(sequence);
        writer.Key("order_id")
            .String(id)
            .Key("size")
            .String(GdaxFixed(order.amount, kSizeDecimals));
        writer.Key("price").String(price).Key("side").String(SideName(order.side));
        writer.Key("order_type").String("limit");
        break;
      case Event::Kind::open:
        writer.Key("type").String("open").Key("time").String(GdaxTimeText(order.created));
        writer.Key("product_id").String(order.market).Key("sequence").Integer(sequence);
        writer.Key("order_id").String(id).Key("price").String(price);
        writer.Key("remaining_size").String(GdaxFixed(order.Remaining(), kSizeDecimals));
        writer.Key("side").String(SideName(order.side));
        break;
      case Event::Kind::match: {
        const Fill fill = event.fill.value_or(Fill{});
        // The venue's orders rest in the book, so they are the makers.
        writer.Key("type")
            .String("match")
            .Key("trade_id")
            .Integer(static_cast<std::int64_t>(fill.id));
        writer.Key("maker_order_id").String(id);
        writer.Key("taker_order_id").String(GdaxUuid(fill.id * 7919 + 17));
        writer.Key("side").String(SideName(order.side));
        writer.Key("size").String(GdaxFixed(fill.amount, kSizeDecimals));
        writer.Key("price").String(GdaxFixed(fill.price, market->priceDecimals));
        writer.Key("product_id").String(order.market).Key("sequence").Integer(sequence);
        writer.Key("time").String(GdaxTimeText(fill.time));
        if (withUser) {
          writer.Key("maker_user_id").String(credentials_.userId);
          writer.Key("maker_profile_id").String(credentials_.profileId);
        }
        break;
      }
      case Event::Kind::done:
        writer.Key("type").String("done").Key("time").String(GdaxTimeText(order.done));
        writer.Key("product_id").String(order.market).Key("sequence").Integer(sequence);
        writer.Key("price").String(price).Key("order_id").String(id);
        writer.Key("reason").String(event.cancelled ? "canceled" : "filled");
        writer.Key("side").String(SideName(order.side));
        writer.Key("remaining_size").String(GdaxFixed(order.Remaining(), kSizeDecimals));
        break;
    }
    if (withUser) {
      writer.Key("user_id").String(credentials_.userId);
      writer.Key("profile_id").String(credentials_.profileId);
    }
    writer.EndObject();
    return Take(writer);
  };
  std::string plain;
  std::string own;
  const double share = context_.faults.Share();
  std::uniform_real_distribution<double> chance(0, 1);
  for (auto& [number, client] : clients_) {
    if (!client.products.contains(order.market)) continue;
    // A message lost on the way while the connection holds: only the gap in the numbers shows.
    if (share > 0 && chance(dice_) < 1 / kMessagesPerLoss && context_.faults.Roll()) {
      context_.log.Write("GDAX", "feed",
                         {{"what", "message lost"},
                          {"connection", std::to_string(number)},
                          {"sequence", std::to_string(sequence)}});
      continue;
    }
    std::string& text = client.authenticated ? own : plain;
    if (text.empty()) text = write(client.authenticated);
    client.session->Send(text);
  }
}

void GdaxFeed::Tick() {
  const Time now = Clock::now();
  std::vector<std::uint64_t> dropped;
  const double share = context_.faults.Share();
  std::uniform_real_distribution<double> chance(0, 1);
  for (auto& [number, client] : clients_) {
    if (share > 0 && chance(dice_) < 1 / kSecondsPerDrop && context_.faults.Roll()) {
      dropped.push_back(number);
      continue;
    }
    if (!client.heartbeat) continue;
    for (const std::string& product : client.products) {
      net::json::Writer writer;
      writer.BeginObject()
          .Key("type")
          .String("heartbeat")
          .Key("sequence")
          .Integer(sequences_.try_emplace(product, 10).first->second)
          .Key("last_trade_id")
          .Integer(lastTrades_.try_emplace(product, 0).first->second)
          .Key("product_id")
          .String(product)
          .Key("time")
          .String(GdaxTimeText(now))
          .EndObject();
      client.session->Send(Take(writer));
    }
  }
  for (std::uint64_t number : dropped) {
    auto found = clients_.find(number);
    if (found == clients_.end()) continue;
    context_.log.Write("GDAX", "feed",
                       {{"what", "dropped"}, {"connection", std::to_string(number)}});
    found->second.session->Drop();
  }
}

}  // namespace sim
