#include "net/log.h"

#include <unistd.h>

namespace net {

std::string LogLine(std::string_view message, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line(stamp, length);
  line += message;
  line += '\n';
  return line;
}

void Log(std::string_view message) {
  const std::string line = LogLine(message, std::time(nullptr));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace net
