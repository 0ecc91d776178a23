// CEX.IO's sell loop speaks the generation of the protocol the services name, and asks for the
// credentials of that generation's client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/cexio/sell_part.h"
#include "model/services.h"

namespace {

TEST(CexIoSellPartGeneration, AsksForTheCredentialsOfTheChosenProtocol) {
  const struct {
    net::ApiGeneration api;
    std::vector<std::string> asked;
  } cases[] = {
      {net::ApiGeneration::current, {"API key", "API secret", "CEX.IO sub-account"}},
      {net::ApiGeneration::v2018, {"API key", "API secret", "CEX.IO username"}},
  };
  for (const auto& c : cases) {
    model::Services services;
    services.api = c.api;
    const std::unique_ptr<model::PollPart> part = model::MakeCexIoSellPart(services);
    EXPECT_EQ(part->CredentialNames(), c.asked) << net::ApiGenerationName(c.api);
    EXPECT_EQ(part->DisplayName(), "CEX.IO");
  }
}

}  // namespace
