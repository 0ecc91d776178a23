// dipharvester-sim: stands in for the exchanges and Pushover on loopback, so that dipharvester
// can rehearse its strategy without an account or money (see --help).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "net/api_generation.h"
#include "sim/options.h"
#include "sim/simulator.h"
#include "sim/stand_ins.h"

int main(int argc, char** argv) {
  std::vector<std::string> known;
  for (const auto& standIn : sim::StandIns()) known.push_back(standIn.name);

  auto options = sim::ParseOptions({argv + 1, argv + argc}, known);
  if (!options) {
    std::fprintf(stderr, "dipharvester-sim: %s\nTry dipharvester-sim --help.\n",
                 options.error().c_str());
    return 2;
  }
  // The same variable and values as the bot's, so that both speak one generation.
  const char* api = std::getenv(net::kApiVariable);
  const auto generation = net::ReadApiGeneration(api == nullptr ? "" : api);
  if (!generation) {
    std::fprintf(stderr, "dipharvester-sim: %s is invalid: %s\n", net::kApiVariable,
                 generation.error().message.c_str());
    return 2;
  }
  options->api = *generation;
  if (options->help) {
    std::fputs(sim::Usage(known).c_str(), stdout);
    return 0;
  }
  try {
    sim::Simulator simulator(*options, stdout);
    simulator.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dipharvester-sim: %s\n", e.what());
    return 1;
  }
  return 0;
}
