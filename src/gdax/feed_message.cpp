#include "gdax/feed_message.h"

#include <algorithm>
#include <cctype>

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {
namespace {

template <class Enum, std::size_t N>
Enum FromName(const std::array<std::string_view, N>& names, std::string_view name, Enum other) {
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return other;
  return static_cast<Enum>(found - names.begin());
}

template <class Enum, std::size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view{};
}

// A letter, digit or underscore continues a word; anything else separates words.
bool InWord(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) != 0 || c == '_';
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string TitleCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == 0 || !InWord(out[i - 1])) out[i] = Upper(out[i]);
  }
  return out;
}

// The names of the channels of a "subscriptions" message: objects with a "name" (older
// servers write bare names, which are taken as they are).
net::Status ReadChannels(simdjson::dom::element value, std::vector<std::string>& names) {
  if (value.is_null()) return {};
  simdjson::dom::array list;
  if (value.get(list) != simdjson::SUCCESS) {
    return net::Fail(std::string("\"channels\" is not a list"));
  }
  for (const simdjson::dom::element channel : list) {
    std::string_view name;
    if (channel.get(name) == simdjson::SUCCESS) {
      names.emplace_back(name);
      continue;
    }
    simdjson::dom::element named;
    if (channel.is_object() && channel["name"].get(named) == simdjson::SUCCESS &&
        named.get(name) == simdjson::SUCCESS) {
      names.emplace_back(name);
      continue;
    }
    return net::Fail(std::string("\"channels\" holds a channel without a name"));
  }
  return {};
}

// Reads one member into its field; members the message does not list are skipped.
net::Status ReadMember(std::string_view key, simdjson::dom::element value, GdaxMessage& m) {
  net::Status status;
  using net::decode::Store;
  const auto text = [&](std::string& field) {
    Store(status, net::decode::Text(value, key), field);
  };
  const auto decimal = [&](double& field) {
    Store(status, net::decode::QuotedFloat(value, key), field);
  };
  const auto integer = [&](std::int64_t& field) {
    Store(status, net::decode::Int(value, key), field);
  };
  if (key == "type")
    text(m.Type);
  else if (key == "user_id")
    text(m.UserId);
  else if (key == "product_id")
    text(m.ProductId);
  else if (key == "order_id")
    text(m.OrderId);
  else if (key == "side")
    text(m.Side);
  else if (key == "reason")
    text(m.Reason);
  else if (key == "price")
    decimal(m.Price);
  else if (key == "size")
    decimal(m.Size);
  else if (key == "remaining_size")
    decimal(m.RemainingSize);
  else if (key == "sequence")
    integer(m.Sequence);
  else if (key == "time")
    Store(status, fields::Time(value, key), m.Time);
  else if (key == "trade_id")
    integer(m.TradeId);
  else if (key == "maker_order_id")
    text(m.MakerOrderId);
  else if (key == "taker_order_id")
    text(m.TakerOrderId);
  else if (key == "new_size")
    decimal(m.NewSize);
  else if (key == "old_size")
    decimal(m.OldSize);
  else if (key == "order_type")
    text(m.OrderType);
  else if (key == "funds")
    decimal(m.Funds);
  else if (key == "new_funds")
    decimal(m.NewFunds);
  else if (key == "old_funds")
    decimal(m.OldFunds);
  else if (key == "message")
    text(m.Message);
  else if (key == "profile_id")
    text(m.ProfileId);
  else if (key == "cancel_reason")
    text(m.CancelReason);
  else if (key == "channels")
    return ReadChannels(value, m.Channels);
  return status;
}

}  // namespace

GdaxMsgType NewGdaxMsgType(std::string_view name) {
  return FromName(GdaxMsgTypeString, name, GdaxMsgType::Error);
}

GdaxMsgReason NewGdaxMsgReason(std::string_view name) {
  return FromName(GdaxMsgReasonString, name, GdaxMsgReason::None);
}

std::string_view String(GdaxMsgType type) {
  return NameOf(GdaxMsgTypeString, type);
}

std::string_view String(GdaxMsgReason reason) {
  return NameOf(GdaxMsgReasonString, reason);
}

bool CanNotify(GdaxMsgType type, std::int64_t level, std::string_view side, GdaxMsgReason reason) {
  switch (level) {
    case 0:
      return false;
    case 1:
      return type == GdaxMsgType::Error;
    case 3:
      return true;
    default:
      return type == GdaxMsgType::Error ||
             (type == GdaxMsgType::Done && reason == GdaxMsgReason::Filled) ||
             (type == GdaxMsgType::Open && side == "sell");
  }
}

std::string GdaxMessage::Title() const {
  std::string title = "GDAX - " + TitleCase(Type) + " " + TitleCase(Side);
  if (NewGdaxMsgType(Type) == GdaxMsgType::Done && !Reason.empty()) {
    std::string reason = Reason;
    reason[0] = Upper(reason[0]);
    title += " (Reason: " + reason + ")";
  }
  return title;
}

net::Result<GdaxMessage> GdaxMessageDecoder::Decode(std::string_view text) {
  auto root = net::decode::Parse(parser_, text);
  if (!root) return net::Fail(net::decode::Failure(root.error().message, text));
  auto object = fields::Object(*root, "feed message");
  if (!object) return net::Fail(net::decode::Failure(object.error().message, text));
  GdaxMessage message;
  for (const auto field : *object) {
    if (auto read = ReadMember(field.key, field.value, message); !read) {
      return net::Fail(net::decode::Failure(read.error().message, text));
    }
  }
  return message;
}

}  // namespace gdax
