// The simulator's view of one HTTP exchange: the request as it arrived and the answer an
// exchange stand-in gives. The server (http_server.h) turns these into bytes on the socket.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;  // "GET", "POST", "DELETE"
  std::string target;  // path and query as sent: "/api/v2/balance/?x=1"
  Headers headers{};   // in the order received
  std::string body{};

  // The value of the first header called `name` (case-insensitive); empty when there is none.
  std::string Header(std::string_view name) const;
  // The path without the query string: "/api/v2/balance/".
  std::string Path() const;
  // The query string without the "?": "x=1"; empty when there is none.
  std::string Query() const;
};

struct Response {
  unsigned status = 200;
  Headers headers{};  // sent as given; Content-Length is added by the server
  std::string body{};

  // `json` with "Content-Type: application/json".
  static Response Json(std::string json, unsigned status = 200);
  // An HTML error page, as the web server in front of an exchange's API sends.
  static Response HtmlPage(unsigned status);
};

// Answers one request. Runs on the simulator's one thread, so it may touch any venue freely.
using Handler = std::function<Response(const Request&)>;

}  // namespace sim
