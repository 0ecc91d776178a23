// The base addresses of every outside service the program talks to. The program starts from the
// public API addresses (DefaultEndpoints); each can be replaced through its DIPHARVESTER_...
// environment variable, read here and nowhere else together with the other settings that come
// from the environment. A default-constructed Endpoints is empty, so that a test that forgets to
// point an address at its local server fails at once instead of reaching the real exchange.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "net/http.h"
#include "net/result.h"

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

// The public production and sandbox addresses of the exchanges and of Pushover.
Endpoints DefaultEndpoints();

// What the environment decides: addresses, extra trusted CAs and the polling period.
struct Settings {
  Endpoints endpoints = DefaultEndpoints();
  HttpOptions http;
  std::chrono::milliseconds pollPeriod{60'000};
};

// Looks up one environment variable by name; null when it is not set (like std::getenv).
using Getenv = std::function<const char*(const char* name)>;

// The settings with every DIPHARVESTER_... variable applied (an empty variable counts as unset).
// Fails, naming the variable, on a malformed address, on a plain http:// or ws:// address whose
// host is not a loopback one, and on a polling period that is not a positive number of seconds.
Result<Settings> ReadSettings(const Getenv& getenv);

// Checks that `address` is an absolute address with `secureScheme` ("https", "wss"), or with
// `plainScheme` ("http", "ws") on a loopback host (127.0.0.0/8, ::1, localhost). The error
// says what is wrong without repeating the address.
Status CheckAddress(const std::string& address, const char* secureScheme, const char* plainScheme);

}  // namespace net
