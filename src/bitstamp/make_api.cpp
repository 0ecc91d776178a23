#include "bitstamp/make_api.h"

#include <utility>

#include "bitstamp/client.h"
#include "bitstamp/current_client.h"

namespace bitstamp {

std::vector<std::string> CredentialNames(net::ApiGeneration generation) {
  // Today's protocol knows the account by its key alone.
  if (generation == net::ApiGeneration::current) return {"API key", "API secret"};
  return {"API key", "API secret", "Bitstamp customer ID"};
}

std::unique_ptr<Api> MakeApi(net::ApiGeneration generation, std::string url,
                             const std::vector<std::string>& credentials, net::HttpOptions options,
                             net::Clock& clock) {
  const auto answer = [&](std::size_t i) {
    return i < credentials.size() ? credentials[i] : std::string();
  };
  if (generation == net::ApiGeneration::current) {
    return std::make_unique<CurrentClient>(std::move(url), answer(0), answer(1), std::move(options),
                                           clock);
  }
  return std::make_unique<Client>(std::move(url), answer(0), answer(1), answer(2),
                                  std::move(options), clock);
}

}  // namespace bitstamp
