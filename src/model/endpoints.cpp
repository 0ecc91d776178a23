#include "model/endpoints.h"

#include <array>

#include "bitstamp/endpoint.h"
#include "bittrex/endpoint.h"
#include "cexio/endpoint.h"
#include "gdax/endpoint.h"
#include "notify/endpoint.h"

namespace model {

std::span<const net::Endpoint> AllEndpoints() {
  static constexpr std::array kEndpoints{
      gdax::kRestEndpoint,        gdax::kRestSandboxEndpoint, gdax::kFeedEndpoint,
      gdax::kFeedSandboxEndpoint, bittrex::kRestEndpoint,     bitstamp::kRestEndpoint,
      cexio::kRestEndpoint,       notify::kPushoverEndpoint,
  };
  return kEndpoints;
}

}  // namespace model
