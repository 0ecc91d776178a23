// The process log: standard error, every line headed by the local date and time
// ("2017/12/01 18:30:05 ") and written with one call so that lines never interleave. A message
// is always one line: messages may quote what a server sent (an HTML error page), so line breaks
// and other control characters in them are written as escapes (\r, \n, \t, \x1b).
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace net {

// Writes one log line to standard error.
void Log(std::string_view message);

// The log line for `message` at `when`, control characters escaped, line end included.
std::string LogLine(std::string_view message, std::time_t when);

}  // namespace net
