// A small WebSocket server (RFC 6455, plain ws://) on Boost.Beast for the simulator's feeds: it
// listens on 127.0.0.1 at a port the system picks, accepts any number of connections, and runs
// entirely on the io_context it is given, asynchronously, so its handlers run on the simulator's
// one thread. Each connection is a Session that can send text messages (queued, in order), close
// with a status code after what is queued, or drop at once without a close frame.
//
//   WebSocketServer server(io, {.message = [](Session& s, std::string_view text) { s.Send(...);
//   }}); server.Url();  // "ws://127.0.0.1:<port>"
#pragma once

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sim {

class WebSocketSession {
 public:
  virtual ~WebSocketSession() = default;
  // A number that tells the server's connections apart, from 1.
  virtual std::uint64_t Id() const = 0;
  // Queues `text` as one text message; nothing once the session is closing or closed.
  virtual void Send(std::string text) = 0;
  // Sends a close frame with `code` after the queued messages.
  virtual void Close(std::uint16_t code) = 0;
  // Closes the connection at once, without a close frame: a lost connection for the peer.
  virtual void Drop() = 0;
};

struct WebSocketHandlers {
  std::function<void(WebSocketSession&)> opened{};  // after the handshake
  std::function<void(WebSocketSession&, std::string_view)> message{};
  std::function<void(WebSocketSession&)> closed{};  // once per opened session, however it ended
};

class WebSocketServer {
 public:
  // Listens at once. When no port can be bound, Port() is 0 and nothing is served.
  WebSocketServer(boost::asio::io_context& io, WebSocketHandlers handlers);
  // Stops listening and drops every session; no handler runs after it.
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  unsigned short Port() const;
  // "ws://127.0.0.1:<port>".
  std::string Url() const;

  struct Shared;  // the listener and the sessions; outlives the server while operations run

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace sim
