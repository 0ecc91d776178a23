// The running simulator: one io_context on one thread serving every chosen exchange stand-in on
// an HTTP server of its own, the Pushover stand-in, the control server, and a step timer that
// moves every venue on about every 200 ms.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "sim/control_api.h"
#include "sim/event_log.h"
#include "sim/exchange_api.h"
#include "sim/faults.h"
#include "sim/http_server.h"
#include "sim/options.h"
#include "sim/pushover/api.h"

namespace sim {

class Simulator {
 public:
  // Builds the chosen stand-ins and starts listening; throws when a port cannot be opened.
  Simulator(const SimOptions& options, std::FILE* out);
  ~Simulator();

  // Prints the export lines, the credentials and the ready line, then serves until SIGINT or
  // SIGTERM.
  void Run();

 private:
  void PrintStart();
  void ScheduleStep();

  std::FILE* out_;
  boost::asio::io_context io_{1};
  EventLog log_;
  Faults faults_;
  Context context_;
  std::vector<std::unique_ptr<ExchangeApi>> exchanges_;
  std::vector<std::unique_ptr<HttpServer>> servers_;  // one per exchange, same order
  PushoverApi pushover_;
  std::unique_ptr<HttpServer> pushoverServer_;
  std::unique_ptr<ControlApi> control_;
  std::unique_ptr<HttpServer> controlServer_;
  boost::asio::steady_timer stepTimer_;
};

}  // namespace sim
