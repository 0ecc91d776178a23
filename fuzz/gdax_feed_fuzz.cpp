// GDAX's WebSocket feed: every input is one message, read by one decoder that lives as long as
// the process, as the sell loop keeps one for a whole session.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "gdax/feed_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gdax::GdaxMessageDecoder decoder;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = decoder.Decode(text);
  if (!message) return 0;
  fuzz::Use(message->Title());
  const gdax::GdaxMsgType type = gdax::NewGdaxMsgType(message->Type);
  const gdax::GdaxMsgReason reason = gdax::NewGdaxMsgReason(message->Reason);
  fuzz::Use(gdax::String(type));
  fuzz::Use(gdax::String(reason));
  for (std::int64_t level = 0; level <= 3; ++level) {
    fuzz::Use(gdax::CanNotify(type, level, message->Side, reason));
  }
  return 0;
}
