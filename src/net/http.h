// The one HTTP layer of the program, on libcurl. Each HttpClient keeps one curl handle, so calls
// of one client share a kept-alive connection. TLS certificate and host-name verification are
// always on; DIPHARVESTER_CA_FILE (HttpOptions::caFile) adds trusted CAs. Every request has a
// connect time limit and a whole-request time limit.
//
// Error texts name the method, the host and what failed; they never contain the query string,
// a header value or the body, since those may carry a key or a signature.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/result.h"

namespace net {

struct HttpHeader {
  std::string name;
  std::string value;
};

// Takes a reply's body piece by piece as it arrives, so that a big body is read without being
// held whole.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The length the server announced, before the first piece; not called when none was.
  virtual void Expect(std::size_t bytes) { (void)bytes; }
  // The next piece of the body.
  virtual void Write(std::string_view piece) = 0;
};

// How much of a body handed to a sink the response still holds, for error replies.
inline constexpr std::size_t kKeptBody = std::size_t{64} << 10;

struct HttpRequest {
  std::string method;  // "GET", "POST" or "DELETE"
  std::string url;
  std::vector<HttpHeader> headers{};  // initialised, so {"GET", url} needs no empty braces
  std::string body{};
  // Set by the caller on a request that must reach the server at most once: one that places,
  // cancels or replaces an order. Such a request always goes out on a new connection, because
  // libcurl silently sends a request again when a kept-alive connection turns out to be dead,
  // and a lost reply is returned as the transport error, never retried here.
  bool once = false;
  // When set, every piece of the body goes to the sink, and the response keeps only the first
  // kKeptBody bytes of it. Must outlive the call.
  BodySink* sink = nullptr;
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;  // in the order received, names as sent by the server
  std::string body;
  // True when a sink took more of the body than `body` holds.
  bool cut = false;

  // The values of every header called `name` (case-insensitive), in order.
  std::vector<std::string> HeaderValues(std::string_view name) const;
};

struct HttpOptions {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds requestTimeout{30'000};
  std::string caFile{};  // extra trusted CAs (PEM), beside the system's store; empty for none
};

// Not thread-safe: one client serves one thread at a time.
class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and returns the status, headers and whole body; any status is a result.
  // Fails on a transport error (connect, TLS, time limit, a connection lost before the whole
  // reply), with a text free of secrets. Never sends a request marked `once` twice.
  Result<HttpResponse> Send(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// application/x-www-form-urlencoded text of the pairs, in the order given: name=value joined by
// '&', both percent-encoded, a space as '+'.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace net
