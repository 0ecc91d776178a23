// The simulator's record of what happens, one JSON object per line on standard output, flushed
// at once, so that a person can follow it and a script can read it:
//
//   {"exchange":"Bitstamp","event":"placed","id":"2814205012","side":"buy",...}
//
// Every value is a JSON string. Events that several parts write use the same names: "placed",
// "refused", "cancelled", "fill" (with "filled":"part" or "all"), "rejected" (a request that
// failed a check: bad signature, reused nonce, unknown path), "fault" (what the fault flag did),
// "notice" (a Pushover message), "feed" (a feed connection opened or closed), "credentials",
// "export".
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using Fields = std::vector<std::pair<std::string, std::string>>;

class EventLog {
 public:
  explicit EventLog(std::FILE* out = stdout);
  // Writes {"exchange":<exchange>,"event":<event>,<fields>...} and a newline, flushed.
  void Write(std::string_view exchange, std::string_view event, const Fields& fields = {});

 private:
  std::FILE* out_;
};

}  // namespace sim
