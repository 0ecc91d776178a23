// A small HTTP/1.1 server for tests, on 127.0.0.1 at a port the system picks, served by its own
// thread (Boost.Beast). It speaks plain HTTP or, given a TlsIdentity, HTTPS; it keeps connections
// alive as the client asks; it records every request it receives and counts the connections it
// accepts. The handler decides each answer:
//
//   testsupport::FakeHttpServer server([](const testsupport::FakeRequest& r) {
//     if (r.target == "/v2/balance/") return testsupport::FakeResponse{200, {}, R"({"x":1})"};
//     return testsupport::FakeResponse{404, {}, "not found"};
//   }, testsupport::TestCertificates().server);
//   client.Send({"GET", server.BaseUrl() + "/v2/balance/"});
//   EXPECT_EQ(server.Requests().size(), 1u);
//
// The handler runs on the server's thread. The destructor stops the server and joins its thread,
// also while a request is left unanswered.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_tls.h"

namespace testsupport {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string method;     // "GET", "POST", ...
  std::string target;     // path and query, as sent: "/1/messages.json?x=1"
  FakeHeaders headers{};  // in the order received
  std::string body{};

  // The value of the first header called `name` (case-insensitive); empty when there is none.
  std::string Header(std::string_view name) const;
  // The path without the query string.
  std::string Path() const;
};

struct FakeResponse {
  unsigned status = 200;
  FakeHeaders headers{};  // sent as given, repeated names included; Content-Length is added
  std::string body{};
  // Never answer this request: the connection stays open and silent until the client leaves.
  bool noAnswer = false;
  // Carry the request out but close the connection without a reply, as an overloaded server or
  // a proxy does.
  bool drop = false;

  // A 200 reply with "Content-Type: application/json" and `json` as its body.
  static FakeResponse Json(std::string json, unsigned status = 200);
  // A reply that never comes.
  static FakeResponse Silence();
  // The connection closed where the reply should be.
  static FakeResponse Dropped();
};

using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;

class FakeHttpServer {
 public:
  // Plain HTTP without `tls`; HTTPS presenting `tls` with it. Starts listening at once.
  explicit FakeHttpServer(FakeHandler handler, std::optional<TlsIdentity> tls = std::nullopt);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  unsigned short Port() const;
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", no trailing slash.
  std::string BaseUrl() const;
  // Replaces the handler for the requests that come after.
  void SetHandler(FakeHandler handler);
  // A copy of every request received so far, in order (unanswered ones included).
  std::vector<FakeRequest> Requests() const;
  // How many TCP connections were accepted so far.
  std::size_t Connections() const;

  struct Impl;  // the server's I/O machinery, defined in the .cpp

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
