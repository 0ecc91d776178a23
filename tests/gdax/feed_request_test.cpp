// What the sell loop sends to GDAX's feed: the signed subscription and the heartbeat switch.
#include "gdax/feed_request.h"

#include <gtest/gtest.h>

#include <chrono>

#include "gdax/request.h"
#include "sim/gdax/wire.h"

namespace {

const auto kSecond = std::chrono::system_clock::time_point(std::chrono::seconds(1512140400));

TEST(GdaxFeedRequest, SignsTheSubscriptionLikeARequestForTheUser) {
  // "c2VjcmV0" is the key "secret"; the signature of "1512140400GET/users/self" with it was
  // worked out with openssl dgst -sha256 -hmac secret.
  auto subscribe = gdax::NewGdaxSubscribePrivate("c2VjcmV0", "my-key", "my-passphrase",
                                                 kSecond + std::chrono::milliseconds(999));
  ASSERT_TRUE(subscribe) << subscribe.error().message;
  EXPECT_EQ(gdax::EncodeSubscribePrivate(*subscribe),
            R"({"type":"subscribe","product_ids":["BTC-EUR","ETH-EUR","LTC-EUR","ETH-BTC",)"
            R"("LTC-BTC"],"signature":"BSlTS5VA3N2aLxbbGVqNffeA2s+wIJym05fpfHsDlTU=",)"
            R"("key":"my-key","passphrase":"my-passphrase","timestamp":"1512140400"})");
  // Within the same second the subscription is the same.
  auto again = gdax::NewGdaxSubscribePrivate("c2VjcmV0", "my-key", "my-passphrase", kSecond);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Signature, subscribe->Signature);
}

TEST(GdaxFeedRequest, TodaysSubscriptionNamesItsChannelsAndSignsTheVerifyPath) {
  auto subscribe = gdax::NewGdaxSubscribeChannels("c2VjcmV0", "my-key", "my-passphrase", kSecond,
                                                  {"BTC-EUR", "ETH-BTC"});
  ASSERT_TRUE(subscribe) << subscribe.error().message;
  // The signature as the simulator's exchange works it out, apart from the client's signing.
  const std::string expected =
      sim::GdaxSign("1512140400GET/users/self/verify", "c2VjcmV0").value_or("?");
  EXPECT_EQ(gdax::EncodeSubscribePrivate(*subscribe),
            R"({"type":"subscribe","channels":[{"name":"user","product_ids":["BTC-EUR","ETH-BTC"]},)"
            R"({"name":"heartbeat","product_ids":["BTC-EUR","ETH-BTC"]}],"signature":")" +
                expected + R"(","key":"my-key","passphrase":"my-passphrase","timestamp":"1512140400"})");
  auto old = gdax::NewGdaxSubscribePrivate("c2VjcmV0", "my-key", "my-passphrase", kSecond);
  ASSERT_TRUE(old);
  EXPECT_NE(old->Signature, subscribe->Signature);
}

TEST(GdaxFeedRequest, ASecretThatIsNotBase64GivesNoSubscription) {
  auto subscribe = gdax::NewGdaxSubscribePrivate("not base64!", "key", "pass", kSecond);
  ASSERT_FALSE(subscribe);
  EXPECT_EQ(subscribe.error().message, gdax::kBadSecret);
  auto today = gdax::NewGdaxSubscribeChannels("not base64!", "key", "pass", kSecond, {"BTC-EUR"});
  ASSERT_FALSE(today);
  EXPECT_EQ(today.error().message, gdax::kBadSecret);
}

TEST(GdaxFeedRequest, SwitchesTheHeartbeatOn) {
  EXPECT_EQ(gdax::EncodeToggle({"heartbeat", true}), R"({"type":"heartbeat","on":true})");
  EXPECT_EQ(gdax::EncodeToggle({"heartbeat", false}), R"({"type":"heartbeat","on":false})");
}

}  // namespace
