// The Pushover stand-in (API version 1): takes the notices the bot sends, checks the demo keys
// as Pushover checks keys, keeps each notice and writes it as a "notice" event line.
//
//   POST /1/messages.json        form token, user, message, title, priority, ...
//                                200 {"status":1,"request":"<uuid>"} and X-Limit-App-* headers
//   POST /1/users/validate.json  form token, user: 200 {"status":1,"group":0,"devices":[...],...}
//   a bad key or a blank message 400 {"token":"invalid","errors":["..."],"status":0,"request":..}
//   any other path or method     404 HTML page
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/event_log.h"
#include "sim/http_types.h"
#include "sim/venue.h"

namespace sim {

struct Notice {
  std::string title;
  std::string message;
  std::string priority;
  Time time{};
};

class PushoverApi {
 public:
  static constexpr char kAppToken[] = "aSimDemoAppToken00000000000001";
  static constexpr char kUserKey[] = "uSimDemoUserKey000000000000001";

  PushoverApi(EventLog& log, std::uint64_t seed);

  Response Handle(const Request& request);
  // DIPHARVESTER_PUSHOVER_API pointing at `httpBase` + "/1".
  std::vector<std::pair<std::string, std::string>> Exports(const std::string& httpBase) const;
  // The keys in the order the bot asks for them: (prompt name, value).
  std::vector<std::pair<std::string, std::string>> Credentials() const;
  // Every notice accepted, oldest first.
  const std::vector<Notice>& Notices() const { return notices_; }

 private:
  Response Invalid(const std::string& member, const std::string& error);
  std::string RequestId();

  EventLog& log_;
  std::mt19937_64 dice_;
  std::vector<Notice> notices_;
};

}  // namespace sim
