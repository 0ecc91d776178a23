// A WebSocket client (RFC 6455) on Boost.Beast, for feeds that push text messages. wss:// is
// verified like the HTTP layer does it: the system's trusted CAs plus the extra CA file
// (DIPHARVESTER_CA_FILE), the host name sent as SNI and checked against the certificate. Plain
// ws:// is accepted for loopback hosts only.
//
// Opening runs one step after the other (resolve, connect, TLS handshake, WebSocket handshake),
// each under the connect time limit; an error names its step ("websocket: connect 127.0.0.1:
// connection refused"). Reading waits at most the read time limit: a connection that stays silent
// longer counts as lost, like one that ended without a close frame, and reports status 1006.
// Pings are answered while reading. A stop asked for through the StopToken ends any step at once.
//
// Not thread-safe: one connection serves one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "net/interrupt.h"
#include "net/result.h"

namespace net {

struct WebSocketOptions {
  std::chrono::milliseconds connectTimeout{10'000};  // for each step of opening and closing
  std::chrono::milliseconds readTimeout{30'000};     // the longest silence a read waits out
  std::string caFile{};  // extra trusted CAs (PEM), beside the system's store; empty for none
  const StopToken* stop = nullptr;  // ends a step early when asked; may be null
};

// Why reading failed. `closeCode` is the peer's close status (1005 for a close frame without
// one), 1006 for a connection lost without a close frame or silent past the read time limit,
// and 0 for every other failure (a stop, a protocol violation, a connection never opened).
struct WebSocketReadError {
  Error error;
  std::uint16_t closeCode = 0;
};

inline constexpr std::uint16_t kCloseNormal = 1000;
inline constexpr std::uint16_t kCloseGoingAway = 1001;
inline constexpr std::uint16_t kCloseNoStatus = 1005;
inline constexpr std::uint16_t kCloseAbnormal = 1006;

class WebSocket {
 public:
  explicit WebSocket(WebSocketOptions options = {});
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Connects to `url` (wss://host[:port][/path], or ws:// on a loopback host) and completes the
  // WebSocket handshake; a connection that was open before is dropped first.
  Status Open(const std::string& url);
  // Sends `text` as one text message.
  Status Send(std::string_view text);
  // The next whole message (fragments joined), text or binary.
  std::expected<std::string, WebSocketReadError> Read();
  // Sends a close frame with `code` and waits for the peer's; the connection is closed after it
  // either way.
  Status Close(std::uint16_t code = kCloseNormal);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
