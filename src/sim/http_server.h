// The simulator's HTTP/1.1 server: plain HTTP on 127.0.0.1 at a port the system picks, served
// asynchronously (Boost.Beast) on the simulator's one io_context, connections kept alive as the
// client asks. Each request goes to the handler, which runs on that thread.
//
// With the fault flag on (HttpServerOptions::nextFault), a share of requests is answered badly,
// each one noted as a "fault" event line: an HTML error page (502 or 503) without carrying the
// request out; the answer after a few seconds; the request carried out and the reply cut off
// halfway, then the connection closed; the connection closed before carrying it out; or carried out
// and closed without a reply. A request that cannot be parsed gets a 400 page and the connection is
// closed; nothing a client sends stops the server.
#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "sim/event_log.h"
#include "sim/faults.h"
#include "sim/http_types.h"

namespace sim {

struct HttpServerOptions {
  std::string name;  // the "exchange" of the server's event lines ("Bitstamp", "sim")
  // The fault for each request (Faults::Next of the fault flag's dice); no faults when empty.
  std::function<Fault()> nextFault{};
  EventLog* log = nullptr;                    // no event lines without
  std::chrono::milliseconds slowDelay{3000};  // how late a slow reply comes
};

class HttpServer {
 public:
  // Starts listening at once; serves while `io` runs. Throws when it cannot listen (at start
  // only, before anything is served).
  HttpServer(boost::asio::io_context& io, Handler handler, HttpServerOptions options);
  // Stops listening and closes every open connection. Call on the io_context's thread, or after
  // it stopped.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  unsigned short Port() const;
  // "http://127.0.0.1:<port>", no trailing slash.
  std::string BaseUrl() const;

  // The name of a fault in event lines: "errorReply", "slowReply", ...
  static std::string FaultName(Fault fault);

  struct Impl;  // the listener and its connections (http_server.cpp)

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace sim
