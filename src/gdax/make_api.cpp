#include "gdax/make_api.h"

#include <utility>

namespace gdax {

Protocol ProtocolOf(net::ApiGeneration generation) {
  return generation == net::ApiGeneration::current ? Protocol::current : Protocol::v2018;
}

std::shared_ptr<GdaxClient> MakeClient(net::ApiGeneration generation, std::string url,
                                       std::string secret, std::string key,
                                       std::string passphrase, net::HttpOptions options,
                                       net::Clock& clock) {
  return std::make_shared<GdaxClient>(std::move(url), std::move(secret), std::move(key),
                                      std::move(passphrase), std::move(options), clock,
                                      ProtocolOf(generation));
}

}  // namespace gdax
