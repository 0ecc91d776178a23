// One exchange's stand-in in the simulator: it owns that exchange's venue and speaks its wire
// protocol (paths, forms, headers, signatures, replies) over the simulator's HTTP server, and,
// for GDAX, its WebSocket feed. main.cpp builds one per exchange through its Make function and
// serves each on a port of its own.
#pragma once

#include <chrono>
#include <cstddef>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/api_generation.h"
#include "sim/event_log.h"
#include "sim/faults.h"
#include "sim/http_types.h"
#include "sim/venue.h"

namespace sim {

// What every stand-in is built from.
// A limit on an account's signed requests: at most `most` in any `window` (none when 0), as
// CEX.IO allows 600 in ten minutes.
struct RequestLimit {
  std::size_t most = 0;
  std::chrono::seconds window{600};
};

struct Context {
  boost::asio::io_context& io;  // the simulator's one thread runs it
  EventLog& log;
  Faults& faults;  // the fault flag's dice, for what a stand-in injects itself (feed drops)
  VenueOptions venue;
  RequestLimit cexioLimit{};  // CEX.IO's, which its stand-in answers with "Rate limit exceeded"
  // The generation of the protocols the stand-ins speak, from DIPHARVESTER_API as the bot reads it.
  net::ApiGeneration api = net::ApiGeneration::v2018;
};

class ExchangeApi {
 public:
  virtual ~ExchangeApi() = default;
  // The exchange's name in the event log, as the bot's notice titles write it: "Bitstamp",
  // "CEX.IO", "Bittrex", "GDAX" (the bot's --exchange value for CEX.IO is "CexIo").
  virtual std::string Name() const = 0;
  virtual Venue& GetVenue() = 0;
  // Answers one request to the stand-in's HTTP server; never throws, a bad request gets the
  // exchange's kind of error reply.
  virtual Response Handle(const Request& request) = 0;
  // The "DIPHARVESTER_..." variables that point the bot at the stand-in, given its HTTP server's
  // base address "http://127.0.0.1:<port>": (variable, value) pairs.
  virtual std::vector<std::pair<std::string, std::string>> Exports(
      const std::string& httpBase) const = 0;
  // The demo credentials in the order the bot's prompts ask for them: (prompt name, value).
  virtual std::vector<std::pair<std::string, std::string>> Credentials() const = 0;
};

// The four stand-ins, each in its own files (bitstamp/api.cpp, ...).
std::unique_ptr<ExchangeApi> MakeBitstamp(Context& context);
std::unique_ptr<ExchangeApi> MakeCexio(Context& context);
std::unique_ptr<ExchangeApi> MakeBittrex(Context& context);
std::unique_ptr<ExchangeApi> MakeGdax(Context& context);

}  // namespace sim
