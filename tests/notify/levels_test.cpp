#include "notify/levels.h"

#include <gtest/gtest.h>

namespace {

TEST(CanSend, FollowsTheLevelTable) {
  struct Case {
    std::int64_t level;
    bool error, filled, openedOrCancelled;
  } cases[] = {
      {0, false, false, false}, {1, true, false, false}, {2, true, true, false},
      {3, true, true, true},    {7, true, true, false},  {-1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(notify::CanSend(c.level, notify::Error), c.error);
    EXPECT_EQ(notify::CanSend(c.level, notify::Filled), c.filled);
    EXPECT_EQ(notify::CanSend(c.level, notify::OpenedOrCancelled), c.openedOrCancelled);
  }
}

}  // namespace
