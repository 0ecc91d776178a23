// The simulator's command line.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "net/api_generation.h"

namespace sim {

// Walk time per real time by default: a walk minute passes in a second, so the first dip starts
// 10 to 30 seconds after the start and bottoms out 10 to 20 seconds later.
inline constexpr double kDefaultSpeed = 60;

struct SimOptions {
  std::vector<std::string> exchanges;  // the stand-ins to run, names as the bot spells them
  std::uint64_t seed = 1;
  double speed = kDefaultSpeed;
  double faults = 0;  // the share of requests answered badly
  // CEX.IO's limit on signed requests: at most this many in `cexioWindow` seconds; none when 0.
  std::uint64_t cexioLimit = 0;
  std::uint64_t cexioWindow = 600;
  bool help = false;
  // Which protocols the stand-ins speak; read from DIPHARVESTER_API, as the bot reads it.
  net::ApiGeneration api = net::ApiGeneration::current;
};

// Reads `args` (without the program name): --exchanges=A,B (names from `known`, any case;
// default all of `known`), --seed=N, --speed=X (0 or more), --faults=SHARE (0 to 1),
// --cexio-limit=N[/SECONDS] (requests, and seconds above 0), --help.
// The error says which argument is wrong and why.
std::expected<SimOptions, std::string> ParseOptions(const std::vector<std::string>& args,
                                                    const std::vector<std::string>& known);

// The --help text, listing `known`.
std::string Usage(const std::vector<std::string>& known);

}  // namespace sim
