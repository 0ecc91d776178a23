// What the adapters need from the world around them, passed in so that tests can replace each
// part: the secret prompt, the clock of the loops, where results go, and the network settings.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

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
};

// The clock the services give, else the machine's own.
net::Clock& ClockOf(const Services& services);

}  // namespace model
