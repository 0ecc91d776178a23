// The fault flag: a share of requests is answered badly, each way with equal chance. The HTTP
// server rolls the dice for every request; the GDAX feed rolls them to drop its connections now
// and then.
#pragma once

#include <cstdint>
#include <random>

namespace sim {

enum class Fault {
  none,
  errorReply,  // a 502/503 HTML page from the "web server in front", nothing carried out
  slowReply,   // the answer comes after a few seconds
  cutReply,    // carried out; the reply is cut off halfway and the connection closed
  dropBefore,  // the connection closes before the request is carried out
  dropAfter,   // carried out; the connection closes without a reply
};

class Faults {
 public:
  // `share` of requests (0 to 1) get a fault; the dice follow `seed`.
  Faults(double share, std::uint64_t seed);
  // The fault for the next request.
  Fault Next();
  // True `share` of the times: whether the feed drops a connection at this chance.
  bool Roll();
  double Share() const { return share_; }

 private:
  double share_;
  std::mt19937_64 dice_;
};

}  // namespace sim
