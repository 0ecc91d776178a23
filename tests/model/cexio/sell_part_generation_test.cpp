// CEX.IO's sell part reads the 2018 archive only: under today's protocols it asks for nothing,
// sends nothing, and says on every operation what to do instead of failing unseen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/cexio/sell_part.h"
#include "model/services.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(CexIoSellPartGeneration, UnderTodaysProtocolsSaysItNeedsThe2018Ones) {
  model::Services services;
  services.api = net::ApiGeneration::current;
  model::CexIoSellPart part(services);
  EXPECT_THAT(part.CredentialNames(), IsEmpty());
  part.SetCredentials({});
  const auto open = part.FetchOpen();
  ASSERT_FALSE(open.has_value());
  EXPECT_THAT(open.error().message, HasSubstr("DIPHARVESTER_API=2018"));
  const auto fills = part.FetchFills();
  ASSERT_FALSE(fills.has_value());
  EXPECT_THAT(fills.error().message, HasSubstr("DIPHARVESTER_API=2018"));
  const auto gone = part.WereExecuted({});
  ASSERT_FALSE(gone.has_value());
  const auto sold = part.PlaceSell("BTC-EUR", 0.1, 7000);
  ASSERT_FALSE(sold.has_value());
  EXPECT_THAT(sold.error().message, HasSubstr("DIPHARVESTER_API=2018"));
  EXPECT_FALSE(part.TakeFetchFailure().has_value());
}

TEST(CexIoSellPartGeneration, Under2018AsksForTheUserName) {
  model::Services services;
  services.api = net::ApiGeneration::v2018;
  model::CexIoSellPart part(services);
  EXPECT_EQ(part.CredentialNames(),
            (std::vector<std::string>{"API key", "API secret", "CEX.IO username"}));
}

}  // namespace
