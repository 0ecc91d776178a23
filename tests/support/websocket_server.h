// The independent WebSocket server of websocket_server.py (Debian's python3-websockets) as a
// child process, on a port of 127.0.0.1 that the system picks, plain or with TLS:
//
//   testsupport::WebSocketServer server({.tls = testsupport::TestCertificates().server});
//   socket.Open(server.Url("/echo"));          // ws://127.0.0.1:<port>/echo, or wss://
//
// The path picks the server's behaviour (see the script). The server is killed when the object
// goes away.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_tls.h"

namespace testsupport {

struct WebSocketServerOptions {
  std::optional<TlsIdentity> tls{};  // the certificate it presents; plain ws without one
  std::string scenario{};            // the JSON scenario of /feed; none when empty
};

class WebSocketServer {
 public:
  explicit WebSocketServer(const WebSocketServerOptions& options = {});
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // False when the server did not come up (the test then fails with its output).
  bool Running() const { return port_ != 0; }
  // "ws://127.0.0.1:<port><path>", or "wss://..." with TLS.
  std::string Url(const std::string& path) const;
  // What the server wrote so far (its start line, its RECV lines, Python's errors).
  std::string Output();
  // Waits until `count` messages have arrived in all; then every message received, in order,
  // each with the number of its connection (1 for the first). Fewer when the wait failed.
  struct Received {
    int connection = 0;
    std::string message;
  };
  std::vector<Received> WaitForMessages(int count);

 private:
  std::vector<std::string> files_;  // temporary files of the certificate, key and scenario
  std::optional<Child> child_;
  bool tls_ = false;
  unsigned short port_ = 0;
};

}  // namespace testsupport
