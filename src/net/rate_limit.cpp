#include "net/rate_limit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string>

#include "net/interrupt.h"
#include "net/log.h"
#include "net/redacted_url.h"

namespace net {

namespace {

// The scheme and host of a URL, for the log: no path, no query, no user part.
std::string Origin(std::string_view url) {
  const std::string plain = RedactedUrl(url);
  const std::size_t scheme = plain.find("://");
  const std::size_t path = plain.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return plain.substr(0, path);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// The time of an HTTP date in any of its three forms (RFC 9110, 5.6.7), always in GMT.
std::optional<std::time_t> HttpDate(std::string_view value) {
  const std::string text(value);
  for (const char* format :
       {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
    std::tm parts{};
    const char* end = strptime(text.c_str(), format, &parts);
    if (end != nullptr && *end == '\0') return timegm(&parts);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::chrono::seconds> RetryAfter(std::string_view value, Clock::TimePoint now) {
  value = Trim(value);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A number too large to read asks for a very long pause, and is cut like any long one.
    if (error == std::errc::result_out_of_range) return std::chrono::seconds::max();
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return std::chrono::seconds(seconds);
  }
  const auto date = HttpDate(value);
  if (!date) return std::nullopt;
  const auto when = std::chrono::system_clock::from_time_t(*date);
  if (when <= now) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(when - now);
}

Status RateLimit::Await(const HttpRequest& request) {
  if (!resume_) return {};
  const Clock::SteadyPoint until = *resume_;
  if (clock_->Steady() < until && !clock_->WaitUntilSteady(until, &ProcessStopToken())) {
    return Refused("http: " + request.method + " " + RedactedUrl(request.url) +
                   ": stopped while waiting out a rate limit");
  }
  resume_.reset();
  return {};
}

bool RateLimit::Limited(const HttpRequest& request, const HttpResponse& response) {
  if (response.status != 429 && (sign_ == nullptr || !sign_(response))) {
    limited_ = false;
    backoff_ = std::chrono::seconds(0);
    return false;
  }
  std::optional<std::chrono::seconds> pause;
  for (const auto& value : response.HeaderValues("Retry-After")) {
    if ((pause = RetryAfter(value, clock_->Now()))) break;
  }
  if (pause) {
    pause = std::min(*pause, kMaxRetryAfter);
  } else {
    backoff_ =
        backoff_.count() == 0 ? std::chrono::seconds(1) : std::min(backoff_ * 2, kMaxBackoff);
    pause = backoff_;
  }
  resume_ = clock_->Steady() + *pause;
  if (!limited_) {
    Log(Origin(request.url) + " says too many requests: the next request waits " +
        std::to_string(pause->count()) + " s, and longer while this lasts");
  }
  limited_ = true;
  return true;
}

}  // namespace net
