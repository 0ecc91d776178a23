// A client's answer to an exchange that says it gets too many requests. Such a reply (HTTP 429,
// or the exchange's own rate-limit error) makes the client wait before its next request: as long
// as the reply's Retry-After header asks, else for a pause that doubles with every such reply in
// a row (1 s, 2 s, 4 s ... at most 60 s). The pause is logged once, when the run of such replies
// begins. The request that was answered so is not sent again here: it was not carried out, and
// whether to send it once more is its caller's decision.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "net/clock.h"
#include "net/http.h"
#include "net/result.h"

namespace net {

// Whether a reply is the exchange's own way of saying "too many requests"; a status of 429 is
// taken as that whatever this says.
using RateLimitSign = bool (*)(const HttpResponse& response);

// The pause a Retry-After value asks for, read at `now`: delay-seconds ("120") or an HTTP date
// ("Wed, 21 Oct 2015 07:28:00 GMT"; a date already past asks for none); nothing when the value
// is neither.
std::optional<std::chrono::seconds> RetryAfter(std::string_view value, Clock::TimePoint now);

class RateLimit {
 public:
  // The longest pause of the doubling kind.
  static constexpr std::chrono::seconds kMaxBackoff{60};
  // The longest pause a Retry-After header may ask for; longer ones are cut to this.
  static constexpr std::chrono::seconds kMaxRetryAfter{3600};

  explicit RateLimit(Clock& clock, RateLimitSign sign = nullptr) : clock_(&clock), sign_(sign) {}

  // Waits out the pause a reply asked for, if any is left, before `request` goes out. Fails,
  // without the request having gone out, when the process is asked to stop during the wait.
  Status Await(const HttpRequest& request);
  // Looks at the reply to `request`: true when it says too many requests, after which the next
  // request waits. Any other reply ends the run of such replies.
  bool Limited(const HttpRequest& request, const HttpResponse& response);

 private:
  Clock* clock_;
  RateLimitSign sign_;
  std::optional<Clock::SteadyPoint> resume_;  // when the next request may go out
  std::chrono::seconds backoff_{0};           // the last pause of the doubling kind
  bool limited_ = false;                      // the last reply said too many requests
};

}  // namespace net
