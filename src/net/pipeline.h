// The one way a wire client talks to its exchange. The client builds and signs each request with
// its own pure functions and names the secrets the request carries; Call sends it on the client's
// kept-alive connection and hands the reply to the client's decoder, which checks for the
// exchange's error reply and reads the record in one go. Whatever fails, the secrets are removed
// from the error text here, on the way out, so no client has to remember to. A reply saying too
// many requests makes the client's next request wait (net::RateLimit).
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/clock.h"
#include "net/http.h"
#include "net/rate_limit.h"
#include "net/redact.h"
#include "net/redacted_url.h"
#include "net/result.h"

namespace net {

// A request ready to send, with what it must never show.
struct SignedRequest {
  HttpRequest http;
  std::vector<std::string> secrets;  // key, secret, passphrase, signature, ... (empty ones skipped)
};

class Pipeline {
 public:
  // `clock` times the waits after a reply saying too many requests; `sign` tells the exchange's
  // own such reply (none: status 429 alone). `clock` must outlive the pipeline.
  explicit Pipeline(HttpOptions options = {}, Clock& clock = SystemClock(),
                    RateLimitSign sign = nullptr)
      : http_(std::move(options)), limit_(clock, sign) {}

  // Sends `request` and returns `decode(response)`, a Result of the record. A transport error is
  // returned as it is; an error reply with a 5xx status never counts as a refusal, since the
  // server may have carried the request out before failing. A reply saying too many requests is
  // a refusal (the exchange did not carry the request out), and the request is not sent again
  // here. Secrets are redacted in every error.
  template <class Decode>
  std::invoke_result_t<Decode, const HttpResponse&> Call(const SignedRequest& request,
                                                         Decode&& decode) {
    std::invoke_result_t<Decode, const HttpResponse&> result =
        [&]() -> std::invoke_result_t<Decode, const HttpResponse&> {
      if (auto waited = limit_.Await(request.http); !waited) return Fail(waited.error());
      auto response = http_.Send(request.http);
      if (!response) return Fail(std::move(response.error()));
      if (limit_.Limited(request.http, *response)) {
        if (response->status == 429) {
          return Refused("http: " + request.http.method + " " + RedactedUrl(request.http.url) +
                         ": too many requests");
        }
        auto refused = std::forward<Decode>(decode)(*response);
        if (refused) return Refused("too many requests");
        refused.error().refused = true;
        return refused;
      }
      auto decoded = std::forward<Decode>(decode)(*response);
      if (!decoded && response->status >= 500) decoded.error().refused = false;
      return decoded;
    }();
    if (!result)
      result.error().message = Redact(std::move(result.error().message), request.secrets);
    return result;
  }

 private:
  HttpClient http_;
  RateLimit limit_;
};

}  // namespace net
