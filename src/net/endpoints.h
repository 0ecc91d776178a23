// The addresses of the outside services the program talks to, and the other settings that come
// from the environment. Each part that talks to a service declares its Endpoint (the variable
// and the public default); the environment is read here and nowhere else, and every address is
// checked here the same way, whoever declared it. A default-constructed Endpoints is empty, so
// that a test that forgets to point an address at its local server fails at once instead of
// reaching the real exchange.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "net/api_generation.h"
#include "net/http.h"
#include "net/result.h"

namespace net {

// An outside address that a part of the program talks to, declared by that part: the variable
// that replaces it and its public default.
struct Endpoint {
  const char* variable;    // "DIPHARVESTER_BITSTAMP_REST"
  const char* address;     // "https://www.bitstamp.net/api/v2"
  bool websocket = false;  // wss:// (ws:// on loopback) rather than https:// (http:// on loopback)
  // The public default under the 2018 protocols, for a service that moved since; null when it is
  // `address` under both. The one variable replaces either.
  const char* address2018 = nullptr;
};

// The addresses in effect, by endpoint. One that was never set reads as empty.
class Endpoints {
 public:
  const std::string& operator[](const Endpoint& endpoint) const;
  void Set(const Endpoint& endpoint, std::string address);

 private:
  std::map<std::string, std::string, std::less<>> addresses_;
};

// The public addresses of `endpoints` under the generation's protocols (those of 2018 unless
// told, as for services made by hand).
Endpoints DefaultEndpoints(std::span<const Endpoint> endpoints,
                           ApiGeneration generation = ApiGeneration::v2018);

// The endpoint's public address under the generation's protocols.
const char* PublicAddress(const Endpoint& endpoint, ApiGeneration generation);

// What the environment decides: addresses, extra trusted CAs, the polling period and the
// generation of the exchanges' protocols.
struct Settings {
  Endpoints endpoints;
  HttpOptions http;
  std::chrono::milliseconds pollPeriod{60'000};
  ApiGeneration api = ApiGeneration::current;
};

// Looks up one environment variable by name; null when it is not set (like std::getenv).
using Getenv = std::function<const char*(const char* name)>;

// The settings: the public addresses of `endpoints` under the generation DIPHARVESTER_API names,
// each replaced by its variable when set (an
// empty variable counts as unset), and the other DIPHARVESTER_... variables. Fails, naming the
// variable, on a malformed address, on a plain http:// or ws:// address whose host is not a
// loopback one, on a polling period that is not a positive number of seconds, and on a
// DIPHARVESTER_API that names no generation.
Result<Settings> ReadSettings(const Getenv& getenv, std::span<const Endpoint> endpoints);

// Checks that `address` is an absolute address with `secureScheme` ("https", "wss"), or with
// `plainScheme` ("http", "ws") on a loopback host (127.0.0.0/8, ::1, localhost). The error
// says what is wrong without repeating the address.
Status CheckAddress(const std::string& address, const char* secureScheme, const char* plainScheme);

}  // namespace net
