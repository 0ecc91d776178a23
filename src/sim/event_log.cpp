#include "sim/event_log.h"

#include "net/json_writer.h"

namespace sim {

EventLog::EventLog(std::FILE* out) : out_(out) {}

void EventLog::Write(std::string_view exchange, std::string_view event, const Fields& fields) {
  std::string line =
      "{\"exchange\":" + net::json::Quote(exchange) + ",\"event\":" + net::json::Quote(event);
  for (const auto& [name, value] : fields) {
    line += "," + net::json::Quote(name) + ":" + net::json::Quote(value);
  }
  line += "}\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace sim
