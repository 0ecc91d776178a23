// The set-up shared by every sell loop, driven here by a test instead of a loop.
#include "model/sell/sell_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sell/poll_part.h"
#include "model/sell/sell_rig.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct SellSessionTest : testing::Test, testsupport::SellRig {
  SellSessionTest() { answers.insert({{"API key", "k"}, {"Passphrase", "p"}}); }
};

TEST_F(SellSessionTest, AsksForTheCredentialsThenPushoverAndHandsTheAnswersOverOnce) {
  auto session = model::SellSession::Open(services, "Feed", {"API key", "Passphrase"}, 2);
  ASSERT_TRUE(session);
  EXPECT_THAT(
      asked, ElementsAre("API key", "Passphrase", "Pushover Application Key", "Pushover User Key"));
  EXPECT_EQ(pushover.Requests().size(), 1u);  // the user key was checked
  EXPECT_THAT((*session)->TakeCredentials(), ElementsAre("k", "p"));
  EXPECT_THAT((*session)->TakeCredentials(), IsEmpty());
  EXPECT_EQ(&(*session)->Clock(), &clock);
  EXPECT_EQ(&(*session)->Stop(), &stop);

  (*session)->Report().Started();
  (*session)->Report().Filled(
      model::PolledFill{"t1", "1", model::OrderSide::Buy, "btceur", 0.5, 7000, "{}"}, false);
  EXPECT_EQ(out.str(), "Listening to Feed...\n[FILLED...] {}\n");
  EXPECT_THAT(Notices("title"),
              ElementsAre("Feed - INFO", "Feed - Done Buy (Reason: Filled 0.500000 qty)"));
  // A stop asked for by no signal leaves the ending to the caller.
  stop.Request();
  (*session)->End();
}

TEST_F(SellSessionTest, UserKeyThatPushoverRejectsEndsTheSetUpBeforeAnyOutput) {
  answers["Pushover User Key"] = std::string(30, 'x');
  auto session = model::SellSession::Open(services, "Feed", {"API key"}, 2);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().message, "pushover: invalid recipient");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
