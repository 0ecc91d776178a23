// Every setting that comes from the environment is read here. Plain http and ws are accepted
// only towards the local machine (local test servers); anything that leaves it must use TLS.
#include "net/endpoints.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace net {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool IsLoopbackHost(const std::string& host) {
  if (EqualsIgnoringCase(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
         IN6_IS_ADDR_LOOPBACK(&v6);
}

bool IsValidHost(const std::string& host) {
  if (host.starts_with('[')) {
    in6_addr v6{};
    return host.size() > 2 && host.back() == ']' &&
           inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1;
  }
  return !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  });
}

bool IsValidPort(std::string_view port) {
  unsigned value = 0;
  const char* end = port.data() + port.size();
  const auto [ptr, ec] = std::from_chars(port.data(), end, value);
  return !port.empty() && port.size() <= 5 && ec == std::errc{} && ptr == end && value >= 1 &&
         value <= 65535;
}

// Splits "host[:port]" (host possibly a bracketed IPv6 literal); the host is empty when the
// authority is malformed.
std::pair<std::string, std::string_view> SplitAuthority(std::string_view authority) {
  std::size_t hostEnd = authority.find(':');
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return {};
    hostEnd = close + 1 == authority.size() ? std::string_view::npos : close + 1;
    if (hostEnd != std::string_view::npos && authority[hostEnd] != ':') return {};
  }
  if (hostEnd == std::string_view::npos) return {std::string(authority), {}};
  return {std::string(authority.substr(0, hostEnd)), authority.substr(hostEnd + 1)};
}

Result<std::chrono::seconds> ReadPollSeconds(std::string_view text) {
  std::int64_t seconds = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
  const bool digitsOnly = std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  if (!digitsOnly || ec != std::errc{} || ptr != end || seconds < 1 || seconds > 2147483647) {
    return Fail("not a positive whole number of seconds");
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

const std::string& Endpoints::operator[](const Endpoint& endpoint) const {
  static const std::string none;
  const auto found = addresses_.find(std::string_view(endpoint.variable));
  return found == addresses_.end() ? none : found->second;
}

void Endpoints::Set(const Endpoint& endpoint, std::string address) {
  addresses_.insert_or_assign(endpoint.variable, std::move(address));
}

const char* PublicAddress(const Endpoint& endpoint, ApiGeneration generation) {
  if (generation == ApiGeneration::v2018 && endpoint.address2018 != nullptr) {
    return endpoint.address2018;
  }
  return endpoint.address;
}

Endpoints DefaultEndpoints(std::span<const Endpoint> endpoints, ApiGeneration generation) {
  Endpoints defaults;
  for (const Endpoint& endpoint : endpoints) {
    defaults.Set(endpoint, PublicAddress(endpoint, generation));
  }
  return defaults;
}

Status CheckAddress(const std::string& address, const char* secureScheme, const char* plainScheme) {
  const bool printable = std::ranges::all_of(address, [](char c) { return c > ' ' && c < 0x7F; });
  const std::size_t schemeEnd = address.find("://");
  if (!printable || schemeEnd == std::string::npos) return Fail("not an absolute address");
  if (address.find_first_of("?#") != std::string::npos) {
    return Fail("a query or fragment is not allowed");
  }
  const std::string_view scheme = std::string_view(address).substr(0, schemeEnd);
  const std::string_view rest = std::string_view(address).substr(schemeEnd + 3);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.find('@') != std::string_view::npos) return Fail("user information is not allowed");
  const auto [host, port] = SplitAuthority(authority);
  if (!IsValidHost(host)) return Fail("the host is invalid");
  if (authority.size() > host.size() && !IsValidPort(port)) return Fail("the port is invalid");
  if (EqualsIgnoringCase(scheme, secureScheme)) return {};
  if (EqualsIgnoringCase(scheme, plainScheme)) {
    if (IsLoopbackHost(host)) return {};
    return Fail(std::string(plainScheme) + " is allowed only for a loopback host; use " +
                secureScheme);
  }
  return Fail(std::string("the scheme must be ") + secureScheme);
}

Result<Settings> ReadSettings(const Getenv& getenv, std::span<const Endpoint> endpoints) {
  Settings settings;
  // An empty variable is treated as unset, as shells make unsetting awkward.
  const auto lookup = [&](const char* name) -> std::string {
    const char* value = getenv(name);
    return value == nullptr ? std::string{} : std::string(value);
  };
  // The generation comes first: it decides the public addresses of services that moved.
  const auto api = ReadApiGeneration(lookup(kApiVariable));
  if (!api) return Fail(std::string(kApiVariable) + " is invalid: " + api.error().message);
  settings.api = *api;
  for (const Endpoint& endpoint : endpoints) {
    std::string value = lookup(endpoint.variable);
    if (value.empty()) {
      settings.endpoints.Set(endpoint, PublicAddress(endpoint, settings.api));
      continue;
    }
    const Status valid = endpoint.websocket ? CheckAddress(value, "wss", "ws")
                                            : CheckAddress(value, "https", "http");
    if (!valid) {
      return Fail(std::string(endpoint.variable) + " is invalid: " + valid.error().message);
    }
    settings.endpoints.Set(endpoint, std::move(value));
  }
  settings.http.caFile = lookup("DIPHARVESTER_CA_FILE");
  if (const std::string poll = lookup("DIPHARVESTER_POLL_SECONDS"); !poll.empty()) {
    const auto seconds = ReadPollSeconds(poll);
    if (!seconds) return Fail("DIPHARVESTER_POLL_SECONDS is invalid: " + seconds.error().message);
    settings.pollPeriod = *seconds;
  }
  return settings;
}

}  // namespace net
