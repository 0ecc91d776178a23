/*
 * Checks how net::ReadSettings turns environment variables into endpoint addresses, a CA file, a
 * poll period and a protocol generation, and which addresses net::CheckAddress lets through. The
 * ReadSettings tests fill a FakeEnvironment, pass its lookup function in together with
 * model::AllEndpoints(), and compare the result with the table kAddresses or with an exact text.
 * The tests share only that constant table, so their order does not matter. Error messages are
 * compared whole, so rewording one in the settings code means changing it here too.
 */
#include "net/endpoints.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cexio/endpoint.h"
#include "model/endpoints.h"

namespace {

// A stand-in environment, so that the tests never read or change the real one.
struct FakeEnvironment {
  // A name with no entry counts as unset, while an entry holding an empty string is a variable
  // that is set but empty. The lookup reads the map at each call, so entries added between two
  // ReadSettings calls are seen by the second.
  std::map<std::string, std::string> variables;

  // Follows the contract of the C getenv: null for an absent name, otherwise a C string owned by
  // the environment. The returned function holds `this` and its results point into the map, so
  // this object must outlive the function, and an entry must not change while its pointer is in
  // use.
  net::Getenv Getenv() const {
    return [this](const char* name) -> const char* {
      const auto found = variables.find(name);
      return found == variables.end() ? nullptr : found->second.c_str();
    };
  }
};

// Every address: its variable, its public value, and a value that a test sets.
const struct Address {
  // Serves twice: as the name set in the environment and, through InEffect, as the key by which
  // the resulting endpoint is found.
  const char* variable;
  // Expected while the variable is unset under the current generation; the 2018 test makes an
  // exception for DIPHARVESTER_CEXIO_REST.
  const char* publicValue;
  // Has to pass validation, so plain http and ws appear only with loopback hosts. No two rows
  // share a value, so an override applied to the wrong endpoint shows up as a mismatch.
  const char* setValue;
} kAddresses[] = {
    {"DIPHARVESTER_GDAX_REST", "https://api.exchange.coinbase.com", "http://127.0.0.1:1001"},
    {"DIPHARVESTER_GDAX_REST_SANDBOX", "https://api-public.sandbox.exchange.coinbase.com",
     "http://localhost:1002"},
    {"DIPHARVESTER_GDAX_WEBSOCKET", "wss://ws-feed.exchange.coinbase.com", "ws://[::1]:1003/"},
    {"DIPHARVESTER_GDAX_WEBSOCKET_SANDBOX", "wss://ws-feed-public.sandbox.exchange.coinbase.com",
     "wss://feed.example.net"},
    {"DIPHARVESTER_BITTREX_REST", "https://api.bittrex.com/api/v1.1",
     "http://127.0.0.1:1005/api/v1.1"},
    {"DIPHARVESTER_BITSTAMP_REST", "https://www.bitstamp.net/api/v2",
     "https://bitstamp.example.net:8443/api/v2"},
    {"DIPHARVESTER_CEXIO_REST", "https://trade.cex.io/api/spot/", "http://127.1.2.3:1007/api/"},
    {"DIPHARVESTER_PUSHOVER_API", "https://api.pushover.net/1", "http://127.0.0.1:1008/1"},
};

// The address in effect for the endpoint that `variable` replaces.
std::string InEffect(const net::Endpoints& endpoints, const char* variable) {
  // The endpoint is built on the spot from the variable's name, so the lookup has to go by that
  // name and not by the identity of an object in model::AllEndpoints().
  return endpoints[net::Endpoint{variable, ""}];
}

TEST(ReadSettings, GivesThePublicAddressesWithoutVariables) {
  const FakeEnvironment env;
  const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
  // The error is streamed only if the assertion fails, the one case in which there is an error to
  // read. ASSERT then leaves the test before settings is dereferenced.
  ASSERT_TRUE(settings.has_value()) << settings.error().message;
  for (const Address& a : kAddresses) {
    EXPECT_EQ(InEffect(settings->endpoints, a.variable), a.publicValue) << a.variable;
  }
  EXPECT_EQ(settings->http.caFile, "");
  EXPECT_EQ(settings->pollPeriod, std::chrono::seconds(60));
}

TEST(ReadSettings, AppliesEveryVariable) {
  FakeEnvironment env;
  env.variables = {{"DIPHARVESTER_CA_FILE", "/tmp/test-ca.pem"},
                   {"DIPHARVESTER_POLL_SECONDS", "2"}};
  // All the addresses are overridden in one environment, so the test also shows that the overrides
  // do not disturb one another.
  for (const Address& a : kAddresses) env.variables.emplace(a.variable, a.setValue);
  const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
  ASSERT_TRUE(settings.has_value()) << settings.error().message;
  for (const Address& a : kAddresses) {
    EXPECT_EQ(InEffect(settings->endpoints, a.variable), a.setValue) << a.variable;
  }
  EXPECT_EQ(settings->http.caFile, "/tmp/test-ca.pem");
  EXPECT_EQ(settings->pollPeriod, std::chrono::seconds(2));
}

TEST(ReadSettings, TreatsAnEmptyVariableAsUnset) {
  FakeEnvironment env;
  // For these names the lookup returns a pointer to an empty string, not null, so a null check
  // alone in ReadSettings would not be enough to reach the defaults.
  env.variables = {{"DIPHARVESTER_BITSTAMP_REST", ""}, {"DIPHARVESTER_POLL_SECONDS", ""}};
  const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(InEffect(settings->endpoints, "DIPHARVESTER_BITSTAMP_REST"),
            "https://www.bitstamp.net/api/v2");
  EXPECT_EQ(settings->pollPeriod, std::chrono::seconds(60));
}

TEST(ReadSettings, ChoosesTheProtocolsGeneration) {
  const struct {
    const char* value;  // null: unset
    net::ApiGeneration api;
  } cases[] = {
      {nullptr, net::ApiGeneration::current},
      {"", net::ApiGeneration::current},
      {"current", net::ApiGeneration::current},
      {"2018", net::ApiGeneration::v2018},
  };
  for (const auto& c : cases) {
    FakeEnvironment env;
    // The null row must skip this assignment, both because a std::string cannot be built from a
    // null pointer and because an empty map is what makes the variable unset.
    if (c.value != nullptr) env.variables = {{"DIPHARVESTER_API", c.value}};
    const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
    ASSERT_TRUE(settings.has_value()) << settings.error().message;
    EXPECT_EQ(settings->api, c.api) << (c.value == nullptr ? "unset" : c.value);
  }
}

TEST(ReadSettings, GivesTheOldPublicAddressOfAMovedServiceUnderThe2018Protocols) {
  // CEX.IO's API of today moved; the others kept their addresses.
  FakeEnvironment env;
  env.variables = {{"DIPHARVESTER_API", "2018"}};
  const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
  ASSERT_TRUE(settings.has_value()) << settings.error().message;
  for (const Address& a : kAddresses) {
    // The conversion to std::string makes == compare characters; between two const char* it would
    // compare pointers.
    const std::string want = std::string(a.variable) == "DIPHARVESTER_CEXIO_REST"
                                 ? "https://cex.io/api/"
                                 : a.publicValue;
    EXPECT_EQ(InEffect(settings->endpoints, a.variable), want) << a.variable;
  }
  // The one variable names the base under either generation.
  env.variables.emplace("DIPHARVESTER_CEXIO_REST", "http://127.1.2.3:1007/api/");
  // DIPHARVESTER_API is still 2018 in this environment, so this is an override under the older
  // generation. AppliesEveryVariable covers the same value under the current one.
  const auto set = net::ReadSettings(env.Getenv(), model::AllEndpoints());
  ASSERT_TRUE(set.has_value()) << set.error().message;
  EXPECT_EQ(InEffect(set->endpoints, "DIPHARVESTER_CEXIO_REST"), "http://127.1.2.3:1007/api/");
  // Without a generation argument DefaultEndpoints gives the 2018 address, whereas ReadSettings
  // chooses the current one when DIPHARVESTER_API is unset. A caller who wants the current address
  // from DefaultEndpoints has to name the generation, as the next check does.
  EXPECT_EQ(net::DefaultEndpoints(model::AllEndpoints())[cexio::kRestEndpoint],
            "https://cex.io/api/");
  EXPECT_EQ(net::DefaultEndpoints(model::AllEndpoints(),
                                  net::ApiGeneration::current)[cexio::kRestEndpoint],
            "https://trade.cex.io/api/spot/");
}

TEST(ReadSettings, RefusesBadValuesNamingTheVariable) {
  struct Case {
    const char* variable;
    const char* value;
    const char* error;
  } cases[] = {
      {"DIPHARVESTER_BITSTAMP_REST", "http://www.bitstamp.net/api/v2",
       "DIPHARVESTER_BITSTAMP_REST is invalid: http is allowed only for a loopback host; use "
       "https"},
      {"DIPHARVESTER_GDAX_WEBSOCKET", "ws://ws-feed.example.net",
       "DIPHARVESTER_GDAX_WEBSOCKET is invalid: ws is allowed only for a loopback host; use wss"},
      {"DIPHARVESTER_GDAX_WEBSOCKET", "https://ws-feed.example.net",
       "DIPHARVESTER_GDAX_WEBSOCKET is invalid: the scheme must be wss"},
      {"DIPHARVESTER_CEXIO_REST", "wss://cex.io/api/",
       "DIPHARVESTER_CEXIO_REST is invalid: the scheme must be https"},
      {"DIPHARVESTER_CEXIO_REST", "ftp://cex.io/api/",
       "DIPHARVESTER_CEXIO_REST is invalid: the scheme must be https"},
      {"DIPHARVESTER_BITTREX_REST", "api.bittrex.com/api/v1.1",
       "DIPHARVESTER_BITTREX_REST is invalid: not an absolute address"},
      {"DIPHARVESTER_BITTREX_REST", "https://api.bittrex.com/api v1.1",
       "DIPHARVESTER_BITTREX_REST is invalid: not an absolute address"},
      {"DIPHARVESTER_BITTREX_REST", "https://",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https:///api",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://bad_host.example/",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://[::1/",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://[zz]/",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://example.net:/",
       "DIPHARVESTER_BITTREX_REST is invalid: the port is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://example.net:65536/",
       "DIPHARVESTER_BITTREX_REST is invalid: the port is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://example.net:0/",
       "DIPHARVESTER_BITTREX_REST is invalid: the port is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://example.net:8x/",
       "DIPHARVESTER_BITTREX_REST is invalid: the port is invalid"},
      {"DIPHARVESTER_BITTREX_REST", "https://[::1]x/",
       "DIPHARVESTER_BITTREX_REST is invalid: the host is invalid"},
      // Text before an @ is user information; "127.0.0.1@" must not pass as a loopback host.
      {"DIPHARVESTER_PUSHOVER_API", "http://127.0.0.1@pushover.example/1",
       "DIPHARVESTER_PUSHOVER_API is invalid: user information is not allowed"},
      {"DIPHARVESTER_PUSHOVER_API", "http://localhost.example.net/1",
       "DIPHARVESTER_PUSHOVER_API is invalid: http is allowed only for a loopback host; use https"},
      {"DIPHARVESTER_PUSHOVER_API", "http://128.0.0.1/1",
       "DIPHARVESTER_PUSHOVER_API is invalid: http is allowed only for a loopback host; use https"},
      {"DIPHARVESTER_PUSHOVER_API", "http://[::2]/1",
       "DIPHARVESTER_PUSHOVER_API is invalid: http is allowed only for a loopback host; use https"},
      {"DIPHARVESTER_PUSHOVER_API", "https://api.pushover.net/1?token=x",
       "DIPHARVESTER_PUSHOVER_API is invalid: a query or fragment is not allowed"},
      {"DIPHARVESTER_PUSHOVER_API", "https://api.pushover.net/1#x",
       "DIPHARVESTER_PUSHOVER_API is invalid: a query or fragment is not allowed"},
      {"DIPHARVESTER_GDAX_REST", "https://api.exchange.coinbase.com\xFF",
       "DIPHARVESTER_GDAX_REST is invalid: not an absolute address"},
      {"DIPHARVESTER_POLL_SECONDS", "0",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_POLL_SECONDS", "-5",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_POLL_SECONDS", "+5",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_POLL_SECONDS", "1.5",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_POLL_SECONDS", "60s",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_POLL_SECONDS", "99999999999999999999",
       "DIPHARVESTER_POLL_SECONDS is invalid: not a positive whole number of seconds"},
      {"DIPHARVESTER_API", "2019", "DIPHARVESTER_API is invalid: it must be current or 2018"},
      {"DIPHARVESTER_API", "Current", "DIPHARVESTER_API is invalid: it must be current or 2018"},
      {"DIPHARVESTER_API", " 2018", "DIPHARVESTER_API is invalid: it must be current or 2018"},
      {"DIPHARVESTER_API", "v2", "DIPHARVESTER_API is invalid: it must be current or 2018"},
  };
  for (const Case& c : cases) {
    FakeEnvironment env;
    env.variables[c.variable] = c.value;
    const auto settings = net::ReadSettings(env.Getenv(), model::AllEndpoints());
    // ASSERT stops at the first bad value that is accepted, since there would be no error to read
    // below. A wrong text fails only its own row, and the loop goes on.
    ASSERT_FALSE(settings.has_value()) << c.value;
    EXPECT_EQ(settings.error().message, c.error) << c.value;
  }
}

TEST(CheckAddress, AcceptsTlsAnywhereAndPlainOnlyOnLoopback) {
  const char* good[] = {
      "https://api.pushover.net/1", "HTTPS://API.PUSHOVER.NET/1",  "https://example.net:443",
      "http://127.0.0.1",           "http://127.255.255.254:80/x", "http://LOCALHOST:8080",
      "http://[::1]:8080/api",      "https://[2001:db8::1]/",      "https://10.0.0.1/",
  };
  for (const char* address : good) {
    // The second argument is the scheme accepted for any host, the third the plain one accepted
    // only for loopback.
    EXPECT_TRUE(net::CheckAddress(address, "https", "http").has_value()) << address;
  }
}

}  // namespace
