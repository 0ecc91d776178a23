// The one way a wire client talks to its exchange. The client builds and signs each request with
// its own pure functions and names the secrets the request carries; Call sends it on the client's
// kept-alive connection and hands the reply to the client's decoder, which checks for the
// exchange's error reply and reads the record in one go. Whatever fails, the secrets are removed
// from the error text here, on the way out, so no client has to remember to.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/http.h"
#include "net/redact.h"
#include "net/result.h"

namespace net {

// A request ready to send, with what it must never show.
struct SignedRequest {
  HttpRequest http;
  std::vector<std::string> secrets;  // key, secret, passphrase, signature, ... (empty ones skipped)
};

class Pipeline {
 public:
  explicit Pipeline(HttpOptions options = {}) : http_(std::move(options)) {}

  // Sends `request` and returns `decode(response)`, a Result of the record. A transport error is
  // returned as it is; an error reply with a 5xx status never counts as a refusal, since the
  // server may have carried the request out before failing. Secrets are redacted in every error.
  template <class Decode>
  std::invoke_result_t<Decode, const HttpResponse&> Call(const SignedRequest& request,
                                                         Decode&& decode) {
    std::invoke_result_t<Decode, const HttpResponse&> result =
        [&]() -> std::invoke_result_t<Decode, const HttpResponse&> {
      auto response = http_.Send(request.http);
      if (!response) return Fail(std::move(response.error()));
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
};

}  // namespace net
