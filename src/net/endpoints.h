// The base addresses of every outside service the program talks to. Defaults are the public API
// addresses; each can be replaced through its DIPHARVESTER_... environment variable.
#pragma once

#include <string>

namespace net {

struct Endpoints {
  std::string gdaxRest;
  std::string gdaxRestSandbox;
  std::string gdaxWebsocket;
  std::string gdaxWebsocketSandbox;
  std::string bittrexRest;
  std::string bitstampRest;
  std::string cexioRest;
  std::string pushoverApi;
};

}  // namespace net
