// What the adapters need from the world around them, passed in so that tests can replace each
// part: the secret prompt, the clock of the loops, where results go, and the network settings.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "net/api_generation.h"
#include "net/clock.h"
#include "net/endpoints.h"
#include "net/http.h"
#include "net/interrupt.h"
#include "net/result.h"
#include "passphrase/passphrase.h"

namespace model {

struct Services {
  // Asks the user for the secret called `name` ("API key", ...); passphrase::Read in the program.
  passphrase::Prompt prompt;
  net::Clock* clock = nullptr;
  // Standard output: results and the sell loops' event lines.
  std::ostream* out = nullptr;
  net::HttpOptions http;
  net::Endpoints endpoints;
  // Period of the polling sell loops.
  std::chrono::milliseconds pollPeriod{60'000};
  // What ends the sell loops; null in the program, where SIGINT, SIGTERM and SIGHUP do.
  net::StopToken* stop = nullptr;
  // The generation of the exchanges' protocols, handed to each wire client's maker. The program
  // sets it from DIPHARVESTER_API (today's by default); services made by hand speak 2018, as the
  // fakes of the old protocols that most tests talk to do.
  net::ApiGeneration api = net::ApiGeneration::v2018;
};

// The clock the services give, else the machine's own.
net::Clock& ClockOf(const Services& services);

}  // namespace model
