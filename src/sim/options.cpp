#include "sim/options.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace sim {

namespace {

std::string Join(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : std::string(separator)) + name;
  return text;
}

template <typename T>
bool ReadNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  return !text.empty() && fault == std::errc() && stop == end;
}

std::expected<std::vector<std::string>, std::string> ReadExchanges(
    std::string_view text, const std::vector<std::string>& known) {
  std::vector<std::string> chosen;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string name(text.substr(0, comma));
    std::string match;
    for (const auto& candidate : known) {
      if (strcasecmp(candidate.c_str(), name.c_str()) == 0) match = candidate;
    }
    if (match.empty()) {
      return std::unexpected("unknown exchange: \"" + name + "\" (known: " + Join(known, ", ") +
                             ")");
    }
    if (std::find(chosen.begin(), chosen.end(), match) == chosen.end()) chosen.push_back(match);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return chosen;
}

}  // namespace

std::expected<SimOptions, std::string> ParseOptions(const std::vector<std::string>& args,
                                                    const std::vector<std::string>& known) {
  SimOptions options;
  options.exchanges = known;
  for (const std::string& arg : args) {
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const std::string_view value =
        equals == std::string::npos ? std::string_view{} : std::string_view(arg).substr(equals + 1);
    const bool hasValue = equals != std::string::npos;
    if ((name == "--help" || name == "-h") && !hasValue) {
      options.help = true;
    } else if (name == "--exchanges" && hasValue) {
      auto exchanges = ReadExchanges(value, known);
      if (!exchanges) return std::unexpected(exchanges.error());
      options.exchanges = std::move(*exchanges);
    } else if (name == "--seed" && hasValue) {
      if (!ReadNumber(value, options.seed)) {
        return std::unexpected("--seed needs a whole number from 0 up: " + arg);
      }
    } else if (name == "--speed" && hasValue) {
      if (!ReadNumber(value, options.speed) || !std::isfinite(options.speed) || options.speed < 0) {
        return std::unexpected("--speed needs a number from 0 up: " + arg);
      }
    } else if (name == "--faults" && hasValue) {
      if (!ReadNumber(value, options.faults) || !(options.faults >= 0 && options.faults <= 1)) {
        return std::unexpected("--faults needs a share from 0 to 1: " + arg);
      }
    } else if (name == "--cexio-limit" && hasValue) {
      const std::size_t slash = value.find('/');
      const bool windowGiven = slash != std::string_view::npos;
      if (!ReadNumber(value.substr(0, slash), options.cexioLimit) ||
          (windowGiven &&
           (!ReadNumber(value.substr(slash + 1), options.cexioWindow) || options.cexioWindow == 0))) {
        return std::unexpected("--cexio-limit needs N or N/SECONDS, whole numbers: " + arg);
      }
    } else {
      return std::unexpected("unknown option: " + arg);
    }
  }
  return options;
}

std::string Usage(const std::vector<std::string>& known) {
  return "Usage: dipharvester-sim [options]\n"
         "\n"
         "Stands in for the exchanges and Pushover on 127.0.0.1, so that dipharvester can be\n"
         "tried without an account or money. Prints the export lines that point dipharvester at\n"
         "it, the demo credentials to type at its prompts, a ready line, then one JSON line per\n"
         "event. Stops on Ctrl-C (SIGINT) or SIGTERM.\n"
         "\n"
         "Options:\n"
         "  --exchanges=A,B  the exchanges to stand in for (default: all: " +
         Join(known, ",") +
         ")\n"
         "  --seed=N         the seed of prices, books and faults (default 1)\n"
         "  --speed=X        walk time per real time (default 60: a walk minute a second, a dip\n"
         "                   within tens of seconds); 0 freezes prices (move them by POST /price)\n"
         "  --faults=SHARE   the share of requests answered badly, 0 to 1 (default 0)\n"
         "  --cexio-limit=N[/SECONDS]  CEX.IO's limit on signed requests: N in SECONDS (default\n"
         "                   600), more answered \"Rate limit exceeded\"; 600 is CEX.IO's own\n"
         "                   (default: no limit)\n"
         "  --help           this text\n"
         "\n"
         "The control server (DIPHARVESTER_SIM_CONTROL) answers GET /state with every order, "
         "fill,\n"
         "balance and notice, and POST /price with exchange=NAME&market=BTC-EUR&price=X.\n";
}

}  // namespace sim
