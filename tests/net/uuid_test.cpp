#include "net/uuid.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <string>

namespace {

TEST(FormatUuid4, SetsTheVersionAndVariantBits) {
  std::array<unsigned char, 16> ones{};
  ones.fill(0xFF);
  EXPECT_EQ(net::FormatUuid4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(net::FormatUuid4({}), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(net::FormatUuid4({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45,
                              0x67, 0x89, 0xAB, 0xCD, 0xEF}),
            "01234567-89ab-4def-8123-456789abcdef");
}

TEST(NewUuid4, GivesFreshLowerCaseUuids) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const auto uuid = net::NewUuid4();
    ASSERT_TRUE(uuid.has_value()) << uuid.error().message;
    EXPECT_TRUE(std::regex_match(*uuid, form)) << *uuid;
    seen.insert(*uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
