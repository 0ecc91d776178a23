/*
 * Serves the feed's connections: the session callbacks keep one Client per session id, and a
 * client's text goes through Received to Subscribe or Unsubscribe, which change its channel map.
 * Publish and Tick read that map to choose who gets order messages and heartbeats. Both share the
 * sequence number and last trade of each product and one random generator for the faults. A timer
 * that renews itself calls Tick, which also ends the connections that are late or picked by a
 * fault.
 */
#include "sim/gdax/feed.h"

#include <simdjson.h>

#include <chrono>

#include "net/json_writer.h"
#include "sim/gdax/feed_messages.h"

namespace sim {
namespace {

// The rates per second below are applied once per Tick, so they hold as long as this period is one
// second.
constexpr std::chrono::seconds kHeartbeatPeriod{1};
// At a fault share of 1 a connection is dropped about once in this many seconds, and one message
// in this many is not sent to it (its sequence number is used all the same).
constexpr double kSecondsPerDrop = 60;
constexpr double kMessagesPerLoss = 20;
constexpr std::uint16_t kCloseNormal = 1000;
// Today: the messages of other traders on a product each second, which its number counts.
constexpr std::int64_t kMarketMessagesPerSecond = 7;
// Where a product's number starts when it is first touched. Under 2018's protocol its first
// message carries 11, since NextSequence adds before it returns, and a heartbeat sent before that
// shows 10.
constexpr std::int64_t kFirstSequence = 10;
// Why today's exchange sends a subscribe away.
constexpr char kNoChannel[] = "You must specify at least one channel";

std::string Take(net::json::Writer& writer) {
  // Only texts, integers and booleans are written, which cannot fail.
  return writer.Take().value_or("{}");
}

// A member that is absent and one that is not a text both give an empty string. The text is copied
// because simdjson's view points into the parser's buffer, which the next parse or the parser's
// end takes away.
std::string Member(simdjson::dom::object object, std::string_view name) {
  std::string_view text;
  if (object.at_key(name).get(text) != simdjson::SUCCESS) return "";
  return std::string(text);
}

// Whether the JSON object `text` has the member `name`.
bool HasMember(const std::string& text, std::string_view name) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  return parser.parse(text).get(object) == simdjson::SUCCESS &&
         object.at_key(name).error() == simdjson::SUCCESS;
}

// The texts of the list `name` of `object` into `out`; false when it is there but not a list of
// texts.
bool ReadTexts(simdjson::dom::object object, std::string_view name, std::vector<std::string>& out) {
  simdjson::dom::element value;
  // An absent list counts as read and leaves `out` as it was, so callers that must tell absent
  // from empty look the member up themselves.
  if (object.at_key(name).get(value) != simdjson::SUCCESS) return true;
  simdjson::dom::array list;
  if (value.get(list) != simdjson::SUCCESS) return false;
  for (simdjson::dom::element entry : list) {
    std::string_view text;
    if (entry.get(text) != simdjson::SUCCESS) return false;
    out.emplace_back(text);
  }
  return true;
}

}  // namespace

// A "heartbeat" channel alone brings no order messages. The product is looked up too, because a
// channel can stay in the map with no products left.
bool GdaxFeed::Client::Follows(const std::string& product) const {
  for (const char* name : {"full", "user"}) {
    const auto found = channels.find(name);
    if (found != channels.end() && found->second.contains(product)) return true;
  }
  return false;
}

// With 2018's switch on, the products of every channel count, otherwise those of the "heartbeat"
// channel. The set merges repeats: "full" on BTC-USD and "user" on BTC-USD and ETH-USD give two
// heartbeats a second, not three.
std::set<std::string> GdaxFeed::Client::Heartbeats() const {
  std::set<std::string> products;
  for (const auto& [name, ids] : channels) {
    if (name == "heartbeat" || heartbeatOn) products.insert(ids.begin(), ids.end());
  }
  return products;
}

// The generator starts from the venue's seed, so the same seed gives the same series of draws. The
// server is built last, when the state its callbacks use is in place.
GdaxFeed::GdaxFeed(Context& context, Venue& venue, const GdaxCredentials& credentials,
                   const GdaxClientOids& clientOids)
    : context_(context),
      venue_(venue),
      credentials_(credentials),
      clientOids_(clientOids),
      dice_(context.venue.seed ^ 0x6764617866656564ULL),
      timer_(context.io),
      server_(context.io, {.opened = [this](WebSocketSession& session) { Opened(session); },
                           .message = [this](WebSocketSession& session,
                                             std::string_view text) { Received(session, text); },
                           .closed = [this](WebSocketSession& session) { Closed(session); }}) {
  Schedule();
}

// Cancelling does not recall a timer handler that is already queued as completed. Such a handler
// finds the flag false, or gone with the feed, and returns without touching the object.
GdaxFeed::~GdaxFeed() {
  *alive_ = false;
  timer_.cancel();
}

std::string GdaxFeed::Url() const {
  return server_.Url();
}

// Arms the timer for one Tick. The handler arms it again after that Tick, so one wait at a time is
// pending and the next period starts when the work is done.
void GdaxFeed::Schedule() {
  timer_.expires_after(kHeartbeatPeriod);
  timer_.async_wait([this, alive = std::weak_ptr<bool>(alive_)](boost::system::error_code ec) {
    // This check must come before any use of the feed's members: the handler holds a bare `this`,
    // and just the weak pointer tells whether it is still valid.
    const auto held = alive.lock();
    if (ec || !held || !*held) return;
    Tick();
    Schedule();
  });
}

void GdaxFeed::Opened(WebSocketSession& session) {
  // A std::map does not move its entries, so a Client reference stays good while other connections
  // come and go, until Closed erases this one.
  Client& client = clients_[session.Id()];
  client.session = &session;
  client.opened = Clock::now();
  context_.log.Write("GDAX", "feed",
                     {{"what", "connected"}, {"connection", std::to_string(session.Id())}});
}

void GdaxFeed::Closed(WebSocketSession& session) {
  // The entry holds a bare pointer to the session, so it must not outlast it.
  clients_.erase(session.Id());
  context_.log.Write("GDAX", "feed",
                     {{"what", "closed"}, {"connection", std::to_string(session.Id())}});
}

// Parses the text just far enough to choose a handler by its "type". The handlers take the text
// itself and parse it again with a parser of their own. A message of unknown or missing type gets
// an error and the connection stays open.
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
  // Under today's protocol this type falls through to the error at the end.
  if (type == "heartbeat" && !Today()) {
    bool on = false;
    if (object.at_key("on").get(on) != simdjson::SUCCESS) {
      return SendError(client, "Failed to parse message", "\"on\" must be true or false");
    }
    // Nothing is answered here; the next Tick picks the switch up through Heartbeats, which takes
    // its products from the channels held.
    client.heartbeatOn = on;
    return;
  }
  SendError(client, "Failed to subscribe",
            Today() ? "Type has to be either subscribe or unsubscribe"
                    : "Type has to be either subscribe, unsubscribe or heartbeat");
}

// Collects the channels first and checks them afterwards, so the result is either the whole list
// or the reason of the first problem found. It changes nothing in the client.
std::variant<std::vector<GdaxFeed::Asked>, std::string> GdaxFeed::ReadSubscribe(
    const std::string& text) const {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text).get(object) != simdjson::SUCCESS) return std::string("malformed JSON");
  std::vector<std::string> products;
  if (!ReadTexts(object, "product_ids", products)) return std::string("malformed product_ids");
  std::vector<Asked> asked;
  simdjson::dom::element channels;
  if (object.at_key("channels").get(channels) == simdjson::SUCCESS) {
    simdjson::dom::array list;
    if (channels.get(list) != simdjson::SUCCESS) return std::string("malformed channels");
    // An entry is a name or an object. With "product_ids" ["BTC-USD"] and "channels" ["full",
    // {"name":"heartbeat","product_ids":["ETH-USD"]}], "full" gets BTC-USD and "heartbeat" gets
    // ETH-USD.
    for (simdjson::dom::element entry : list) {
      std::string_view name;
      if (entry.get(name) == simdjson::SUCCESS) {
        asked.push_back({std::string(name), products});
        continue;
      }
      simdjson::dom::object channel;
      if (entry.get(channel) != simdjson::SUCCESS ||
          channel.at_key("name").get(name) != simdjson::SUCCESS) {
        return std::string("malformed channels");
      }
      Asked one{std::string(name), {}};
      if (!ReadTexts(channel, "product_ids", one.products)) {
        return std::string("malformed channels");
      }
      // A channel without products of its own takes the subscribe's.
      if (channel.at_key("product_ids").error() != simdjson::SUCCESS) one.products = products;
      asked.push_back(std::move(one));
    }
  }
  // GDAX of 2018 took a subscribe without channels for the whole market's.
  if (asked.empty() && !Today()) asked.push_back({"full", products});
  // Subscribe compares the reason with this same text to decide whether to close the connection,
  // so both must use the constant.
  if (asked.empty()) return std::string(kNoChannel);
  static const std::set<std::string> kServed{"full", "user", "heartbeat"};
  for (const Asked& channel : asked) {
    if (!kServed.contains(channel.name)) return channel.name + " is not a valid channel";
    // An object whose own "product_ids" is an empty list ends here as well, since a list that is
    // present is not replaced by the subscribe's.
    if (channel.products.empty()) return std::string("No product ids provided");
    for (const std::string& product : channel.products) {
      if (venue_.FindMarket(product) == nullptr) return product + " is not a valid product";
    }
  }
  return asked;
}

bool GdaxFeed::Authenticate(Client& client, const std::string& text, bool channelsNamed) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text).get(object) != simdjson::SUCCESS) return false;
  const GdaxSigned sent{Member(object, "key"), Member(object, "signature"),
                        Member(object, "timestamp"), Member(object, "passphrase")};
  // The client signs one of two paths, depending on whether its subscribe has a "channels" member,
  // so checking against the other would refuse a good signature.
  const char* path = channelsNamed ? "/users/self/verify" : "/users/self";
  const std::string problem = GdaxCheckSigned(sent, credentials_, "GET", path, "", Clock::now());
  if (problem.empty()) return true;
  context_.log.Write(
      "GDAX", "rejected",
      {{"path", path}, {"connection", std::to_string(client.session->Id())}, {"reason", problem}});
  // The error goes out before the close, so that the client can learn the reason.
  SendError(client, "Sorry, you could not be authenticated: Bad Request", problem);
  client.session->Close(kCloseNormal);
  return false;
}

// Runs its checks in order: the time limit, the content, the signature, then the right to each
// channel. The client's channels change after all of them have passed, so a refused subscribe
// leaves earlier subscriptions as they were.
void GdaxFeed::Subscribe(Client& client, const std::string& text) {
  const std::string connection = std::to_string(client.session->Id());
  // Tick looks just once a second, so a late subscribe can arrive before it does. For a connection
  // opened half a second after a Tick, the limit ends at 5.5 seconds and the next Tick comes at 6;
  // a subscribe at 5.7 is turned away here.
  if (Today() && !client.subscribed && Clock::now() - client.opened > kGdaxSubscribeWithin) {
    context_.log.Write("GDAX", "feed", {{"what", "late"}, {"connection", connection}});
    return client.session->Drop();
  }
  auto read = ReadSubscribe(text);
  if (const std::string* problem = std::get_if<std::string>(&read)) {
    SendError(client, "Failed to subscribe", *problem);
    if (*problem == kNoChannel) {
      context_.log.Write("GDAX", "feed", {{"what", "no channel"}, {"connection", connection}});
      client.session->Close(kCloseNormal);
    }
    return;
  }
  const auto& asked = std::get<std::vector<Asked>>(read);
  const bool channelsNamed = HasMember(text, "channels");
  // Either member makes the request a signed one; fields that are missing then reach the check as
  // empty texts.
  const bool signedRequest = HasMember(text, "signature") || HasMember(text, "key");
  if (signedRequest) {
    if (!Authenticate(client, text, channelsNamed)) return;
    // This stays set for the connection's life, so later subscribes may ask for private channels
    // without signing again.
    client.authenticated = true;
  }
  // All channels are checked before the first is added, so one refused channel refuses the whole
  // subscribe.
  for (const Asked& channel : asked) {
    // The user's own channel always wanted authentication; today the whole market's does too.
    const bool private_ = channel.name == "user" || (Today() && channel.name == "full");
    if (private_ && !client.authenticated) {
      return SendError(client, "Failed to subscribe",
                       channel.name + " channel requires authentication");
    }
  }
  for (const Asked& channel : asked) {
    // Adds to what the connection already holds; naming a product again changes nothing.
    client.channels[channel.name].insert(channel.products.begin(), channel.products.end());
  }
  // Unsubscribing does not reset this, so a connection that has dropped all its products is not
  // taken for one that never subscribed.
  client.subscribed = true;
  context_.log.Write("GDAX", "feed",
                     {{"what", "subscribed"},
                      {"connection", connection},
                      {"authenticated", client.authenticated ? "yes" : "no"}});
  SendSubscriptions(client);
}

void GdaxFeed::Unsubscribe(Client& client, const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(text).get(object) != simdjson::SUCCESS) return;
  std::vector<std::string> products;
  if (object.at_key("product_ids").error() == simdjson::SUCCESS &&
      ReadTexts(object, "product_ids", products)) {
    for (auto& [name, ids] : client.channels) {
      // The channel stays in the map even when its last product goes; the readers of the map treat
      // an empty set as no subscription.
      for (const std::string& product : products) ids.erase(product);
    }
  } else {
    client.channels.clear();
  }
  SendSubscriptions(client);
}

// Tells the client everything it now holds, not just what the last request changed.
void GdaxFeed::SendSubscriptions(Client& client) {
  net::json::Writer writer;
  writer.BeginObject().Key("type").String("subscriptions").Key("channels").BeginArray();
  const auto channel = [&](std::string_view name, const std::set<std::string>& products) {
    writer.BeginObject().Key("name").String(name).Key("product_ids").BeginArray();
    for (const std::string& product : products) writer.String(product);
    writer.EndArray().EndObject();
  };
  for (const auto& [name, products] : client.channels) {
    if (!products.empty()) channel(name, products);
  }
  // The 2018 switch makes no entry in the channel map, so its heartbeats are listed here as a
  // channel. With "full" on BTC-USD and the switch on, the answer shows both "full" and
  // "heartbeat" for BTC-USD.
  if (client.heartbeatOn && !client.channels.contains("heartbeat")) {
    const std::set<std::string> products = client.Heartbeats();
    if (!products.empty()) channel("heartbeat", products);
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

// Gives the number an order message carries. Under 2018's protocol each call uses up a number: 11,
// then 12. Today, after three Ticks, the number is 10 + 3 * 7 = 31, and all messages until the
// next Tick carry 31.
std::int64_t GdaxFeed::NextSequence(const std::string& product) {
  auto [entry, added] = sequences_.try_emplace(product, kFirstSequence);
  // Today the account's messages do not count: they carry the market's number as it stands.
  return Today() ? entry->second : ++entry->second;
}

void GdaxFeed::Publish(const Event& event) {
  const Order& order = event.order;
  const MarketTerms* market = venue_.FindMarket(order.market);
  if (market == nullptr) return;
  // Kept for the heartbeats, which report the product's last trade.
  if (event.fill) lastTrades_[order.market] = static_cast<std::int64_t>(event.fill->id);
  // The number is taken once per event, before the loop, so all connections see the same one, and
  // it is used up even when nobody follows the product.
  GdaxMessageFacts facts{.sequence = NextSequence(order.market),
                         .today = Today(),
                         .clientOid = clientOids_.OidOf(order.id),
                         .feeRate = context_.venue.feeRate};
  // The message has two forms, without and with the account's ids. Each is built when the first
  // connection needs it and then reused for the others.
  std::string plain;
  std::string own;
  // At a share of 0 the dice are not thrown at all. Otherwise a message is lost when a draw falls
  // below 1 / 20 = 0.05 and the fault roll agrees.
  const double share = context_.faults.Share();
  std::uniform_real_distribution<double> chance(0, 1);
  for (auto& [number, client] : clients_) {
    if (!client.Follows(order.market)) continue;
    // A message lost on the way while the connection holds: only the gap in the numbers shows.
    if (share > 0 && chance(dice_) < 1 / kMessagesPerLoss && context_.faults.Roll()) {
      context_.log.Write("GDAX", "feed",
                         {{"what", "message lost"},
                          {"connection", std::to_string(number)},
                          {"sequence", std::to_string(facts.sequence)}});
      continue;
    }
    std::string& text = client.authenticated ? own : plain;
    if (text.empty()) {
      // Set for each form anew, because both are built from the same facts.
      facts.user = client.authenticated ? &credentials_ : nullptr;
      text = GdaxOrderMessage(event, *market, facts);
    }
    client.session->Send(text);
  }
}

void GdaxFeed::Tick(Time now) {
  if (Today()) {
    // Runs before the heartbeats, so those of this Tick show the moved number: 17 on a product's
    // first Tick if nothing touched it before.
    for (const MarketTerms& market : venue_.Markets()) {
      sequences_.try_emplace(market.Key(), kFirstSequence).first->second +=
          kMarketMessagesPerSecond;
    }
  }
  // Connections are dropped after the loop, since the end of a session leads to Closed, which
  // erases from the map being walked.
  std::vector<std::uint64_t> dropped;
  const double share = context_.faults.Share();
  std::uniform_real_distribution<double> chance(0, 1);
  for (auto& [number, client] : clients_) {
    if (Today() && !client.subscribed && now - client.opened >= kGdaxSubscribeWithin) {
      context_.log.Write("GDAX", "feed",
                         {{"what", "late"}, {"connection", std::to_string(number)}});
      dropped.push_back(number);
      continue;
    }
    // One throw per connection and Tick: 1 / 60 each second makes about one drop a minute when the
    // fault roll always agrees.
    if (share > 0 && chance(dice_) < 1 / kSecondsPerDrop && context_.faults.Roll()) {
      context_.log.Write("GDAX", "feed",
                         {{"what", "dropped"}, {"connection", std::to_string(number)}});
      dropped.push_back(number);
      continue;
    }
    for (const std::string& product : client.Heartbeats()) {
      // Reads the number without advancing it, so a heartbeat never causes a gap. The last trade
      // is 0 until the product has one.
      client.session->Send(GdaxHeartbeatMessage(
          product, sequences_.try_emplace(product, kFirstSequence).first->second,
          lastTrades_.try_emplace(product, 0).first->second, now));
    }
  }
  for (std::uint64_t number : dropped) {
    // Looked up again by number, as the entry may have gone since the loop noted it.
    auto found = clients_.find(number);
    if (found != clients_.end()) found->second.session->Drop();
  }
}

}  // namespace sim
