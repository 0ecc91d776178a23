// The descriptive row of one exchange in the exchange table.
#pragma once

#include <string>

namespace model {

struct Endpoint {
  std::string URI;      // production address; left out of the JSON when empty
  std::string Sandbox;  // the public sandbox's address; left out of the JSON when empty
};

struct ExchangeInfo {
  std::string Name;  // matched by FindByName
  std::string URL;   // public web site
  Endpoint REST;
  Endpoint WebSocket;
  std::string Country;  // left out of the JSON when empty
};

}  // namespace model
