// The setup of the tests that talk to the fake CEX.IO as one user: the fake, knowing that user's
// keys, and a clock that moves one millisecond forward at every reading from 2017-12-01 15:00
// UTC, so every nonce is new and known in advance (the first is 1512140400000000000). Every test
// ends by checking that no request reached the fake unsigned, misnamed or with a reused nonce.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/fake_cexio.h"
#include "support/test_clock.h"

namespace testsupport {

inline constexpr char kCexIoKey[] = "KEY";
inline constexpr char kCexIoSecret[] = "SECRET";
inline constexpr char kCexIoUserName[] = "up123";

// When the fixture's clock starts.
inline constexpr net::Clock::TimePoint kCexIoStart =
    std::chrono::sys_days{std::chrono::year{2017} / std::chrono::December / 1} +
    std::chrono::hours{15};

class FakeCexIoTest : public ::testing::Test {
 protected:
  FakeCexIoTest() : fake_({kCexIoKey, kCexIoSecret, kCexIoUserName}) {
    clock_.StepOnEveryRead(std::chrono::milliseconds{1});
  }

  void TearDown() override { EXPECT_THAT(fake_.Problems(), ::testing::IsEmpty()); }

  TestClock clock_{kCexIoStart};
  FakeCexIo fake_;
};

}  // namespace testsupport
