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
  // The generation of the protocol its client speaks, "current" or "2018"; left out of the JSON
  // when empty, as it is whenever the program speaks the 2018 protocols.
  std::string Api{};  // initialised, so that rows written in full need not name it
};

}  // namespace model
