// What the GDAX sell orders remember of the buys they answered, and when they forget it: a buy
// stays known for as long as a later look at the fills could list it again.
#include "model/gdax/sell_orders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "gdax/endpoint.h"
#include "gdax/feed_message.h"
#include "model/gdax/adapter.h"
#include "model/gdax/sell_report.h"
#include "model/gdax/sell_rest.h"
#include "model/sell/poll_report.h"
#include "model/services.h"
#include "support/fake_gdax_rest.h"
#include "support/test_clock.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "c2VjcmV0";
// The time of the fake's fills, which the done messages share.
constexpr const char* kFilledAt = "2014-11-07T22:19:28.578544Z";

class NoNotices final : public model::Notifier {
 public:
  net::Status Send(std::string_view, std::string_view) override { return {}; }
};

class GdaxSellOrdersTest : public testing::Test {
 protected:
  GdaxSellOrdersTest() {
    services.clock = &clock;
    services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
    model::ExchangeInfo info;
    info.Name = "GDAX";
    adapter = std::make_unique<model::Gdax>(info, services);
    rest = std::make_unique<model::GdaxSellRest>(*adapter,
                                                 adapter->NewClient(kSecret, "KEY", "PASS", false));
    orders =
        std::make_unique<model::GdaxSellOrders>(*rest, report, clock, 1.05, model::Markets{}, 0ms);
  }

  // A filled buy of the user, and its done message from the feed.
  gdax::GdaxMessage FilledBuy() {
    const std::string id = gdax.AddOrder("BTC-EUR", "buy", "6000.00", "0.5");
    gdax.Fill(id);
    auto message = decoder.Decode(
        R"({"type":"done","time":")" + std::string(kFilledAt) +
        R"(","product_id":"BTC-EUR","sequence":10,"price":"6000.00","order_id":")" + id +
        R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":"u"})");
    EXPECT_TRUE(message) << message.error().message;
    return *message;
  }

  std::size_t Sells() const {
    std::size_t sells = 0;
    for (const auto& order : gdax.Orders()) sells += order.side == "sell" ? 1 : 0;
    return sells;
  }

  testsupport::FakeGdaxRest gdax{{kSecret, "KEY", "PASS"}};
  testsupport::TestClock clock;
  model::Services services;
  NoNotices notices;
  std::ostringstream out;
  model::GdaxSellReport report{0, out, notices, false};
  gdax::GdaxMessageDecoder decoder;
  std::unique_ptr<model::Gdax> adapter;
  std::unique_ptr<model::GdaxSellRest> rest;
  std::unique_ptr<model::GdaxSellOrders> orders;
};

TEST_F(GdaxSellOrdersTest, AnsweredBuyIsForgottenOnlyOnceNoLookAtTheFillsCanListIt) {
  testing::internal::CaptureStderr();
  const gdax::GdaxMessage done = FilledBuy();
  const auto filled = done.Time.Time;
  orders->AnswerDone(done);
  // A look at the fills from less than an hour after the fill might still list it.
  orders->Forget(filled + 30min);
  orders->AnswerDone(done);
  orders->CatchUp(filled - 1min, {"BTC-EUR"});
  EXPECT_EQ(Sells(), 1u);
  // The sell of 2016 cannot be taken for a later attempt's: only the buy is remembered.
  EXPECT_EQ(orders->Remembered(), 1u);
  orders->Forget(filled + 2h);
  EXPECT_EQ(orders->Remembered(), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(gdax.Problems().empty());
}

TEST_F(GdaxSellOrdersTest, LookAtTheFillsStillToBeMadeKeepsTheBuysItCanList) {
  testing::internal::CaptureStderr();
  const gdax::GdaxMessage done = FilledBuy();
  const auto filled = done.Time.Time;
  orders->AnswerDone(done);
  gdax.OverrideOnce("/fills", testsupport::FakeGdaxRest::ErrorReply(503, "Unavailable"));
  orders->CatchUp(filled - 10min, {"BTC-EUR"});
  orders->Forget(filled + 2h);
  EXPECT_EQ(orders->Remembered(), 1u);
  // The look is made again, lists the buy, and does not answer it twice.
  clock.Advance(1s);
  orders->RetryDue();
  EXPECT_EQ(Sells(), 1u);
  orders->Forget(filled + 2h);
  EXPECT_EQ(orders->Remembered(), 0u);
  testing::internal::GetCapturedStderr();
}

// A buy whose order GDAX answers it does not know is looked up again for an hour, in case GDAX
// was slow to show it, and then given up: it is not kept for ever.
TEST_F(GdaxSellOrdersTest, ABuyGdaxDoesNotKnowIsGivenUpAfterAnHour) {
  testing::internal::CaptureStderr();
  auto done =
      decoder.Decode(R"({"type":"done","time":")" + std::string(kFilledAt) +
                     R"(","product_id":"BTC-EUR","sequence":10,"price":"6000.00","order_id":"o-9",)"
                     R"("reason":"filled","side":"buy","remaining_size":"0","user_id":"u"})");
  ASSERT_TRUE(done) << done.error().message;
  orders->AnswerDone(*done);
  EXPECT_EQ(orders->Owed(), 1u);
  for (int minutes = 0; minutes < 120 && orders->Owed() > 0; ++minutes) {
    clock.Advance(1min);
    orders->RetryDue();
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(orders->Owed(), 0u);
  EXPECT_GE(clock.Now() - done->Time.Time, 1h);
  EXPECT_NE(log.find("GDAX filled buy order o-9 of BTC-EUR not answered: GDAX has not known"),
            std::string::npos);
  EXPECT_EQ(Sells(), 0u);
}

}  // namespace
