#include "cexio/make_api.h"

#include <utility>

#include "cexio/client.h"
#include "cexio/current_client.h"

namespace cexio {

std::vector<std::string> CredentialNames(net::ApiGeneration generation) {
  // Today's protocol knows the user by the key alone, and takes API orders only for a
  // sub-account, which the user names.
  if (generation == net::ApiGeneration::current) {
    return {"API key", "API secret", "CEX.IO sub-account"};
  }
  return {"API key", "API secret", "CEX.IO username"};
}

std::unique_ptr<Api> MakeApi(net::ApiGeneration generation, std::string url,
                             const std::vector<std::string>& credentials, net::HttpOptions options,
                             net::Clock& clock) {
  const auto answer = [&](std::size_t i) {
    return i < credentials.size() ? credentials[i] : std::string();
  };
  if (generation == net::ApiGeneration::current) {
    return std::make_unique<CurrentClient>(std::move(url), answer(0), answer(1), answer(2),
                                           std::move(options), clock);
  }
  return std::make_unique<Client>(std::move(url), answer(0), answer(1), answer(2),
                                  std::move(options), clock);
}

}  // namespace cexio
