#include "model/gdax/sell_feed.h"

#include <algorithm>
#include <utility>

#include "gdax/feed_request.h"

namespace model {

GdaxFeedLoop::GdaxFeedLoop(std::string feedUrl, GdaxFeedCredentials credentials,
                           net::WebSocket& socket, GdaxFollowed& followed, GdaxSellOrders& orders,
                           GdaxSellReport& report, net::Clock& clock, const net::StopToken& stop,
                           GdaxFeedTiming timing)
    : feedUrl_(std::move(feedUrl)),
      credentials_(std::move(credentials)),
      socket_(socket),
      followed_(followed),
      orders_(orders),
      report_(report),
      clock_(clock),
      stop_(stop),
      timing_(timing) {}

namespace {

// How far before the last message seen the look at the fills starts: a message about an earlier
// fill may have been under way when the connection was lost.
constexpr std::chrono::minutes kCatchUpMargin{1};

}  // namespace

net::Status GdaxFeedLoop::Run() {
  started_ = clock_.Now();
  int quickFailures = 0;
  for (bool first = true;; first = false) {
    const net::Clock::TimePoint opened = clock_.Now();
    Ending ending = Connection(first);
    if (stop_.Requested()) return {};
    if (!ending.reconnect) return ending.result;
    const bool held = clock_.Now() - opened >= timing_.holdTime;
    quickFailures = held ? 0 : quickFailures + 1;
    if (quickFailures > 0 && !clock_.WaitUntil(clock_.Now() + Pause(quickFailures), stop_)) {
      return {};
    }
  }
}

net::Clock::TimePoint GdaxFeedLoop::CatchUpSince() const {
  // Before any message (with a time) was seen, the loop's own start is all there is to go by.
  if (!lastSeen_) return started_;
  return std::max(*firstSeen_, *lastSeen_ - kCatchUpMargin);
}

std::chrono::milliseconds GdaxFeedLoop::Pause(int quickFailures) const {
  std::chrono::milliseconds pause = timing_.firstPause;
  for (int i = 1; i < quickFailures && pause < timing_.longestPause; ++i) pause *= 2;
  return std::min(pause, timing_.longestPause);
}

GdaxFeedLoop::Ending GdaxFeedLoop::Connection(bool first) {
  // Failing to connect or subscribe ends the loop at the start; later, while the user relies on
  // the loop running, it is one more lost connection.
  const auto failed = [&](net::Error error) -> Ending {
    if (first) return {false, net::Fail(std::move(error))};
    feedOutage_.Failed(error, clock_.Steady());
    return {true, {}};
  };
  // Buys may have been placed on other products meanwhile; a failed look leaves the products
  // known so far.
  (void)LookAtOrders();
  // A new connection numbers anew; what came between is read by the catch-up below.
  sequences_.clear();
  if (auto opened = socket_.Open(feedUrl_); !opened) return failed(opened.error());
  // (The secret was checked before the loop began, so signing it cannot fail here.)
  if (auto sent = Subscribe(followed_.Products()); !sent) return failed(sent.error());
  report_.Listening(feedUrl_);
  // Today's heartbeats are a channel of the subscription; 2018's were switched on apart.
  if (credentials_.protocol == gdax::Protocol::v2018) {
    if (auto sent = socket_.Send(gdax::EncodeToggle({"heartbeat", true})); !sent) {
      return failed(sent.error());
    }
  }
  // What was filled while the feed was down; the messages that come meanwhile wait unread.
  if (!first) orders_.CatchUp(CatchUpSince(), followed_.Products());
  orders_.RetryDue();
  return Listen();
}

GdaxFeedLoop::Ending GdaxFeedLoop::Listen() {
  for (;;) {
    auto text = socket_.Read();
    if (!text) {
      if (stop_.Requested()) return {false, {}};
      feedOutage_.Failed(text.error().error, clock_.Steady());
      return {true, {}};
    }
    auto message = decoder_.Decode(*text);
    if (!message) {
      // A feed that sends what the loop cannot read may have changed under it, or garbled one
      // message: either way the user hears of it, and a fresh connection (with a look at what
      // was filled meanwhile) loses nothing.
      feedOutage_.Failed(message.error(), clock_.Steady());
      (void)socket_.Close(net::kCloseNormal);
      return {true, {}};
    }
    feedOutage_.Answered(clock_.Steady());
    if (!message->Time.IsZero()) {
      lastSeen_ = message->Time.Time;
      if (!firstSeen_) firstSeen_ = lastSeen_;
    }
    CheckSequence(*message);
    Handle(*message, *text);
    if (followed_.Due()) {
      if (auto sent = FollowNew(); !sent) {
        report_.Error(sent.error());
        return {true, {}};
      }
      // Today no number tells of a message of the user's lost while the connection stays up:
      // the followed products' fills are looked at once a period instead.
      if (credentials_.protocol == gdax::Protocol::current) Sweep();
    }
    orders_.RetryDue();
    orders_.Forget(CatchUpSince());
  }
}

void GdaxFeedLoop::CheckSequence(const gdax::GdaxMessage& message) {
  if (message.Sequence <= 0 || message.ProductId.empty()) return;
  // Today the account's own messages do not increment the sequence, and a heartbeat carries the
  // product's number in the whole market, which moves with every trade and order of anyone: no
  // number tells of a lost message of the user's. What a connection that stays up loses is beyond
  // sight; a lost connection, or a silent one, is followed by the look at the fills.
  if (credentials_.protocol == gdax::Protocol::current) return;
  const bool heartbeat = gdax::NewGdaxMsgType(message.Type) == gdax::GdaxMsgType::Heartbeat;
  const auto [last, first] = sequences_.try_emplace(message.ProductId, message.Sequence);
  if (first) return;
  // A heartbeat repeats the number of the last message, and any other message takes the next one.
  const std::int64_t expected = heartbeat ? last->second : last->second + 1;
  const std::int64_t before = last->second;
  // Late or repeated messages do not move the number back.
  last->second = std::max(last->second, message.Sequence);
  if (message.Sequence <= expected) return;
  report_.Log("GDAX feed messages of " + message.ProductId + " were lost (sequence " +
              std::to_string(before) + " to " + std::to_string(message.Sequence) +
              "); its fills are read over REST");
  orders_.CatchUp(CatchUpSince(), {message.ProductId});
}

net::Status GdaxFeedLoop::Subscribe(const std::vector<std::string>& products) {
  auto subscribe =
      credentials_.protocol == gdax::Protocol::current
          ? gdax::NewGdaxSubscribeChannels(credentials_.secret, credentials_.key,
                                           credentials_.passphrase, clock_.Now(), products)
          : gdax::NewGdaxSubscribePrivate(credentials_.secret, credentials_.key,
                                          credentials_.passphrase, clock_.Now(), products);
  if (!subscribe) return net::Fail(subscribe.error());
  return socket_.Send(gdax::EncodeSubscribePrivate(*subscribe));
}

void GdaxFeedLoop::Sweep() {
  const net::Clock::TimePoint now = clock_.Now();
  orders_.CatchUp(swept_ ? *swept_ - kCatchUpMargin : CatchUpSince(), followed_.Products());
  swept_ = now;
}

std::optional<std::vector<std::string>> GdaxFeedLoop::LookAtOrders() {
  auto added = followed_.Look();
  if (!added) {
    restOutage_.Failed(added.error(), clock_.Steady());
    return std::nullopt;
  }
  restOutage_.Answered(clock_.Steady());
  return std::move(*added);
}

net::Status GdaxFeedLoop::FollowNew() {
  const auto looked = LookAtOrders();
  if (!looked || looked->empty()) return {};
  const std::vector<std::string>& added = *looked;
  // GDAX adds the products of a further subscription to those of the connection.
  if (auto sent = Subscribe(added); !sent) return sent;
  // A buy there may have filled before the feed named its product.
  orders_.CatchUp(CatchUpSince(), added);
  return {};
}

void GdaxFeedLoop::CheckSubscriptions(const gdax::GdaxMessage& message) {
  // Today every subscription is answered with the channels it holds; one without the user's
  // would leave the loop listening to nothing of the user's without a word.
  if (credentials_.protocol != gdax::Protocol::current) return;
  const auto holds = [&](std::string_view channel) {
    return std::ranges::find(message.Channels, channel) != message.Channels.end();
  };
  for (const std::string& channel : gdax::SubscribedChannels()) {
    // The whole market's channel carries the user's messages too.
    if (holds(channel) || (channel == "user" && holds("full"))) continue;
    report_.Error(net::Error{"GDAX feed subscription lacks the " + channel + " channel"});
  }
}

void GdaxFeedLoop::Handle(const gdax::GdaxMessage& message, std::string_view raw) {
  if (message.UserId != credentials_.userId) {
    // The user's own order under another user id: the id typed is wrong, and every message of
    // the user would be passed over without a word. Told once.
    if (!message.UserId.empty() && !toldOfUserId_) {
      for (const std::string* id :
           {&message.OrderId, &message.MakerOrderId, &message.TakerOrderId}) {
        if (id->empty() || !followed_.KnowsOrder(*id)) continue;
        toldOfUserId_ = true;
        report_.Error(net::Error{"GDAX feed message of your order " + *id + " names user id " +
                                 message.UserId + ", not the GDAX user ID typed (" +
                                 credentials_.userId +
                                 "): its messages are passed over; is the user ID right?"});
        break;
      }
    }
    // The feed's own errors name no user; a refused subscription (a wrong key, a product GDAX
    // does not list) would otherwise leave the loop listening to nothing without a word.
    if (message.UserId.empty() && message.Type == "error") {
      std::string text = "GDAX feed error: " + message.Message;
      if (!message.Reason.empty()) text += " (" + message.Reason + ")";
      report_.Error(net::Error{text});
    }
    if (message.UserId.empty() && message.Type == "subscriptions") CheckSubscriptions(message);
    return;
  }
  const gdax::GdaxMsgType type = gdax::NewGdaxMsgType(message.Type);
  const gdax::GdaxMsgReason reason = gdax::NewGdaxMsgReason(message.Reason);
  const bool worthNotice = type != gdax::GdaxMsgType::Received &&
                           type != gdax::GdaxMsgType::Match &&
                           gdax::CanNotify(type, report_.Level(), message.Side, reason);
  report_.UserMessage(raw, worthNotice, message.Title());
  // A buy canceled after filling in part (by the ladder or by hand) is owed a sell for that part.
  if (type == gdax::GdaxMsgType::Done && message.Side == "buy" &&
      (reason == gdax::GdaxMsgReason::Filled || reason == gdax::GdaxMsgReason::Canceled)) {
    orders_.AnswerDone(message);
  }
}

}  // namespace model
