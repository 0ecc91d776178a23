#include "net/nonce.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_clock.h"

namespace {

using namespace std::chrono;
using testsupport::TestClock;

TEST(Nonces, CountTheUnitSinceTheEpoch) {
  TestClock clock(sys_days{year{2017} / December / 1} + hours{15});
  EXPECT_EQ(net::Nonces(clock).Next(), 1512140400000000000);
  EXPECT_EQ(net::Nonces(clock, milliseconds{1}).Next(), 1512140400000);
  EXPECT_EQ(net::Nonces(clock, seconds{1}).Next(), 1512140400);
}

// Two requests within one unit, and a wall clock stepped back an hour by a time sync: every
// nonce is still larger than the one before, and they follow the clock again once it has
// caught up.
TEST(Nonces, NeverRepeatNorGoBackWhenTheClockDoes) {
  TestClock clock(sys_days{year{2017} / December / 1});
  net::Nonces nonces(clock, seconds{1});
  const auto first = nonces.Next();
  EXPECT_EQ(nonces.Next(), first + 1);
  clock.Advance(-hours{1});
  EXPECT_EQ(nonces.Next(), first + 2);
  clock.Advance(hours{1} + seconds{10});
  EXPECT_EQ(nonces.Next(), first + 10);
}

}  // namespace
