#include "sim/event_log.h"

#include "net/json_writer.h"

namespace sim {

EventLog::EventLog(std::FILE* out) : out_(out) {}

void EventLog::Write(std::string_view exchange, std::string_view event, const Fields& fields) {
  // Appended piece by piece: GCC 12 at -O3 warns wrongly on chains of std::string's operator+.
  std::string line = "{\"exchange\":";
  line.append(net::json::Quote(exchange));
  line.append(",\"event\":");
  line.append(net::json::Quote(event));
  for (const auto& [name, value] : fields) {
    line.push_back(',');
    line.append(net::json::Quote(name));
    line.push_back(':');
    line.append(net::json::Quote(value));
  }
  line.append("}\n");
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace sim
