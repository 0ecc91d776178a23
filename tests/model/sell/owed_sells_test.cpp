// The owed-sell engine's promises, each checked through both of its fill sources: the polling
// loop over the in-memory exchange part, and GDAX's fill source over the fake GDAX REST API (a
// real socket, every request signed and checked). A driver rig takes one step a minute, as a
// polling pass comes or as the feed's heartbeats do, and scripts how each sell request ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gdax/endpoint.h"
#include "gdax/feed_message.h"
#include "gdax/order.h"
#include "gdax/time.h"
#include "model/gdax/adapter.h"
#include "model/gdax/sell_orders.h"
#include "model/gdax/sell_report.h"
#include "model/gdax/sell_rest.h"
#include "model/sell/fake_poll_part.h"
#include "model/sell/poll_loop.h"
#include "model/services.h"
#include "net/json_writer.h"
#include "support/fake_gdax_rest.h"
#include "support/test_clock.h"

namespace {

using fake::Outcome;
using fake::SentSell;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// The market of a base currency, in each exchange's spelling; Other is one that no slice holds.
enum class Base { BTC, ETH, Other };

class DriverRig {
 public:
  virtual ~DriverRig() = default;

  // Starts the loop at notification `level`, with `hold` (bases) on the hold list.
  virtual void Start(std::int64_t level, const std::vector<Base>& hold) = 0;
  virtual std::string Market(Base base) const = 0;
  // A buy order of `amount` on `base`'s market at `price` fills in full; the loop hears of it at
  // the next step. Returns its id.
  virtual std::string Buy(Base base, double amount, double price) = 0;
  // The loop hears again of the buy `id` (a fill listed again, a done message seen again).
  virtual void BuyAgain(const std::string& id) = 0;
  // The loop no longer hears of any buy made so far.
  virtual void LeaveOutBuys() = 0;
  // How the next sell requests end, one each, in order; Placed once these are used.
  virtual void NextSells(std::vector<Outcome> outcomes) = 0;
  // The next look at the exchange fails.
  virtual void FailNextLook() = 0;
  // A sell order of someone else's making appears on the exchange.
  virtual void ForeignSell(Base base, double amount, double price) = 0;
  // A minute passes; then the loop takes its turn.
  virtual void Step() = 0;
  // How long the loop's source may still show a buy after it last did.
  virtual std::chrono::minutes ShownWindow() const = 0;

  virtual std::vector<SentSell> Sent() const = 0;
  virtual std::size_t Owed() const = 0;
  // How much the loop remembers of buys and sells.
  virtual std::size_t Remembered() const = 0;
  // The notices whose title ends in " - ERROR".
  std::size_t ErrorNotices() const {
    std::size_t errors = 0;
    for (const auto& title : notices.Titles()) errors += title.ends_with(" - ERROR") ? 1 : 0;
    return errors;
  }
  // Steps for `minutes`; the minutes (from 1) at which sell requests went out.
  std::vector<int> StepFor(int minutes) {
    std::vector<int> sentAt;
    for (int minute = 1; minute <= minutes; ++minute) {
      const std::size_t before = Sent().size();
      Step();
      for (std::size_t i = before; i < Sent().size(); ++i) sentAt.push_back(minute);
    }
    return sentAt;
  }

  fake::RecordingNotifier notices;
  std::ostringstream out;
};

// The polling loop over the in-memory exchange part.
class PollRig final : public DriverRig {
 public:
  void Start(std::int64_t level, const std::vector<Base>& hold) override {
    exchange.merges = false;
    model::Markets markets;
    for (Base base : hold) markets.push_back(Market(base));
    report = std::make_unique<model::PollReporter>("Fake", level, out, notices);
    loop = std::make_unique<model::PollLoop>(exchange, *report, 1.05, markets, clock, stop);
    ASSERT_TRUE(loop->Start());
  }
  std::string Market(Base base) const override {
    return base == Base::BTC ? "btceur" : base == Base::ETH ? "etheur" : "xrpeur";
  }
  std::string Buy(Base base, double amount, double price) override {
    const std::string id = "B" + std::to_string(++buys_);
    exchange.fills.push_back(
        fake::Fill("t" + id, id, model::OrderSide::Buy, Market(base), amount, price));
    bought_.push_back(exchange.fills.back());
    return id;
  }
  void BuyAgain(const std::string& id) override {
    for (const auto& fill : bought_) {
      if (fill.orderId == id) exchange.fills.push_back(fill);
    }
  }
  void LeaveOutBuys() override {
    std::erase_if(exchange.fills,
                  [](const model::PolledFill& fill) { return fill.side == model::OrderSide::Buy; });
  }
  void NextSells(std::vector<Outcome> outcomes) override {
    exchange.outcomes.assign(outcomes.begin(), outcomes.end());
  }
  void FailNextLook() override {
    exchange.failOpen = true;
    failedLook_ = true;
  }
  void ForeignSell(Base base, double amount, double price) override {
    exchange.open.push_back(fake::Order("F" + std::to_string(++buys_), model::OrderSide::Sell,
                                        Market(base), amount, price));
  }
  void Step() override {
    clock.Advance(std::chrono::minutes(1));
    testing::internal::CaptureStderr();
    loop->Pass();
    log += testing::internal::GetCapturedStderr();
    if (failedLook_) exchange.failOpen = failedLook_ = false;
  }
  std::chrono::minutes ShownWindow() const override { return std::chrono::hours(24); }
  std::vector<SentSell> Sent() const override { return exchange.sent; }
  std::size_t Owed() const override { return loop->OwedSells(); }
  std::size_t Remembered() const override {
    return loop->RememberedFills() + loop->RememberedBuyOrders();
  }

  fake::Exchange exchange;
  testsupport::TestClock clock;
  net::StopToken stop;
  std::unique_ptr<model::PollReporter> report;
  std::unique_ptr<model::PollLoop> loop;
  std::string log;

 private:
  int buys_ = 0;
  bool failedLook_ = false;
  std::vector<model::PolledFill> bought_;
};

constexpr const char* kSecret = "c2VjcmV0";
// The time the fake GDAX stamps on every order; the loop's clock starts a minute after it.
constexpr const char* kCreatedAt = "2016-12-08T20:02:28.53864Z";

net::Clock::TimePoint CreatedAt() {
  auto created = gdax::ParseGdaxTime(kCreatedAt);
  EXPECT_TRUE(created);
  return created ? created->Time : net::Clock::TimePoint{};
}

// GDAX's fill source over the fake GDAX REST API; the done messages are handed to it as the
// feed loop does, each followed by the retries and the forgetting that follow every message.
class GdaxRig final : public DriverRig {
 public:
  GdaxRig() : clock(CreatedAt() + std::chrono::minutes(1)) {
    services.clock = &clock;
    services.endpoints.Set(gdax::kRestEndpoint, gdax.BaseUrl());
    model::ExchangeInfo info;
    info.Name = "GDAX";
    adapter = std::make_unique<model::Gdax>(info, services);
    rest = std::make_unique<model::GdaxSellRest>(*adapter,
                                                 adapter->NewClient(kSecret, "KEY", "PASS", false));
  }

  void Start(std::int64_t level, const std::vector<Base>& hold) override {
    model::Markets markets;
    for (Base base : hold) markets.push_back(Market(base));
    report = std::make_unique<model::GdaxSellReport>(level, out, notices, true);
    rest->Warm();
    // A minute's wait after a first failure, as the polling loop's next pass comes.
    orders = std::make_unique<model::GdaxSellOrders>(*rest, *report, clock, 1.05, markets,
                                                     std::chrono::minutes(1));
  }
  std::string Market(Base base) const override {
    return base == Base::BTC ? "BTC-EUR" : base == Base::ETH ? "ETH-EUR" : "LTC-EUR";
  }
  std::string Buy(Base base, double amount, double price) override {
    const std::string id = gdax.AddOrder(Market(base), "buy", Text(price), Text(amount));
    gdax.Fill(id);
    done_[id] = R"({"type":"done","product_id":")" + Market(base) + R"(","price":")" + Text(price) +
                R"(","order_id":")" + id +
                R"(","reason":"filled","side":"buy","remaining_size":"0","user_id":"u","time":")";
    inbox_.push_back(id);
    return id;
  }
  void BuyAgain(const std::string& id) override { inbox_.push_back(id); }
  void LeaveOutBuys() override {}
  void NextSells(std::vector<Outcome> outcomes) override {
    outcomes_.assign(outcomes.begin(), outcomes.end());
  }
  void FailNextLook() override {
    gdax.OverrideOnce("GET /orders", testsupport::FakeGdaxRest::ErrorReply(503, "Unavailable"));
  }
  void ForeignSell(Base base, double amount, double price) override {
    gdax.AddOrder(Market(base), "sell", Text(price), Text(amount));
  }
  void Step() override {
    clock.Advance(std::chrono::minutes(1));
    testing::internal::CaptureStderr();
    // The messages of the minute, then a heartbeat's turn.
    std::deque<std::string> inbox = std::exchange(inbox_, {});
    for (const std::string& id : inbox) {
      auto message = decoder.Decode(done_[id] + gdax::FormatGdaxTime({clock.Now()}) + R"("})");
      ASSERT_TRUE(message) << message.error().message;
      Act([&] { orders->AnswerDone(*message); });
      Act([&] { orders->RetryDue(); });
      orders->Forget(clock.Now() - std::chrono::minutes(1));
    }
    Act([&] { orders->RetryDue(); });
    orders->Forget(clock.Now() - std::chrono::minutes(1));
    log += testing::internal::GetCapturedStderr();
  }
  // An hour's margin and the minute the look at the fills goes back.
  std::chrono::minutes ShownWindow() const override { return std::chrono::minutes(61); }
  std::vector<SentSell> Sent() const override {
    std::vector<SentSell> sent;
    for (const auto& call : gdax.Calls()) {
      if (call.method != "POST") continue;
      auto order = gdax::DecodeOrder(call.body);
      EXPECT_TRUE(order) << call.body;
      if (order) sent.push_back({order->ProductId, order->Size, order->Price});
    }
    return sent;
  }
  std::size_t Owed() const override { return orders->Owed(); }
  std::size_t Remembered() const override { return orders->Remembered(); }

  testsupport::FakeGdaxRest gdax{{kSecret, "KEY", "PASS"}};
  testsupport::TestClock clock;
  model::Services services;
  gdax::GdaxMessageDecoder decoder;
  std::unique_ptr<model::Gdax> adapter;
  std::unique_ptr<model::GdaxSellRest> rest;
  std::unique_ptr<model::GdaxSellReport> report;
  std::unique_ptr<model::GdaxSellOrders> orders;
  std::string log;

 private:
  static std::string Text(double value) { return net::json::FormatNumber(value); }

  // Runs `action` with the next sell request scripted to end as the next outcome says.
  template <typename Action>
  void Act(Action action) {
    const std::size_t before = Sent().size();
    if (!outcomes_.empty() && !armed_) {
      switch (outcomes_.front()) {
        case Outcome::Placed:
          break;
        case Outcome::Refused:
          gdax.OverrideOnce("POST /orders", testsupport::FakeGdaxRest::ErrorReply(
                                                400, "Minimum order size is 5.0 EUR."));
          break;
        case Outcome::Lost:
          gdax.DropReplyOnce("POST /orders");
          break;
        case Outcome::Unanswered:
        case Outcome::LostAndExecuted:
          gdax.OverrideOnce("POST /orders", testsupport::FakeResponse::Dropped());
          break;
      }
      armed_ = true;
    }
    action();
    // The scripted answer goes to the first request; any later one of the same action is placed.
    for (std::size_t i = before; i < Sent().size() && !outcomes_.empty(); ++i) {
      outcomes_.pop_front();
      armed_ = false;
    }
  }

  std::deque<Outcome> outcomes_;
  bool armed_ = false;
  std::map<std::string, std::string> done_;
  std::deque<std::string> inbox_;
};

enum class Driver { Poll, Gdax };

class OwedSellsTest : public testing::TestWithParam<Driver> {
 protected:
  OwedSellsTest() {
    if (GetParam() == Driver::Poll) {
      rig = std::make_unique<PollRig>();
    } else {
      rig = std::make_unique<GdaxRig>();
    }
  }

  std::unique_ptr<DriverRig> rig;
};

TEST_P(OwedSellsTest, FilledBuyIsAnsweredOnceAtTheMultipliedPrice) {
  rig->Start(2, {});
  const std::string id = rig->Buy(Base::BTC, 0.5, 7000);
  rig->Step();
  rig->BuyAgain(id);
  rig->Step();
  EXPECT_THAT(rig->Sent(), ElementsAre(SentSell{rig->Market(Base::BTC), 0.5, 7350}));
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, HeldMarketSellsTheSmallerOfTheSliceAndWhatTheBuyFilled) {
  struct Case {
    Base base;
    double filled;
    double sold;
  } cases[] = {
      {Base::BTC, 0.5, 0.01},    {Base::BTC, 0.005, 0.005}, {Base::ETH, 3, 0.02},
      {Base::ETH, 0.015, 0.015}, {Base::Other, 2, 2},
  };
  rig->Start(2, {Base::BTC, Base::ETH, Base::Other});
  double price = 1000;
  for (const Case& c : cases) rig->Buy(c.base, c.filled, price += 100);
  rig->Step();
  const auto sent = rig->Sent();
  ASSERT_EQ(sent.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sent[i].market, rig->Market(cases[i].base)) << i;
    EXPECT_EQ(sent[i].quantity, cases[i].sold)
        << rig->Market(cases[i].base) << " " << cases[i].filled;
  }
}

TEST_P(OwedSellsTest, HeldBuyToldOfAgainSellsNothingMore) {
  rig->Start(2, {Base::BTC});
  const std::string id = rig->Buy(Base::BTC, 0.005, 7000);
  rig->Step();
  rig->BuyAgain(id);
  rig->Step();
  EXPECT_THAT(rig->Sent(), ElementsAre(SentSell{rig->Market(Base::BTC), 0.005, 7350}));
}

TEST_P(OwedSellsTest, SellRefusedForGoodIsTriedWithGrowingPausesAndNotifiedOnceAnHour) {
  rig->Start(1, {});
  rig->NextSells(std::vector<Outcome>(100, Outcome::Refused));
  rig->Buy(Base::BTC, 0.5, 7000);
  // The first try, the next minute, then pauses of 2, 4, 8 and 16 minutes.
  EXPECT_THAT(rig->StepFor(60), ElementsAre(1, 2, 4, 8, 16, 32));
  EXPECT_EQ(rig->ErrorNotices(), 1u);
  // Then an hour at the most between two tries, and a notice an hour.
  EXPECT_THAT(rig->StepFor(180), ElementsAre(4, 64, 124)) << "minutes after the first hour";
  EXPECT_EQ(rig->ErrorNotices(), 4u);
  EXPECT_EQ(rig->Owed(), 1u);
}

TEST_P(OwedSellsTest, RefusedSellIsPlacedOnceTheRefusalLifts) {
  rig->Start(2, {});
  rig->NextSells({Outcome::Refused, Outcome::Refused, Outcome::Refused});
  rig->Buy(Base::BTC, 0.5, 7000);
  EXPECT_THAT(rig->StepFor(10), ElementsAre(1, 2, 4, 8));
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, RefusedSellsAtOnePriceAreTriedAgainAsOneOrder) {
  // Two small parts, each refused alone (as below the exchange's minimum), and a third at
  // another price that must stay apart.
  rig->Start(2, {});
  rig->NextSells({Outcome::Refused, Outcome::Refused, Outcome::Refused});
  rig->Buy(Base::BTC, 0.004, 7000);
  rig->Buy(Base::BTC, 0.004, 7000);
  rig->Buy(Base::BTC, 0.004, 6000);
  rig->StepFor(10);
  const std::string market = rig->Market(Base::BTC);
  const std::vector<SentSell> sent = rig->Sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_THAT(std::vector<SentSell>(sent.begin() + 3, sent.end()),
              UnorderedElementsAre(SentSell{market, 0.008, 7350}, SentSell{market, 0.004, 6300}));
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, SellRefusedWhileAnEqualOrderAppearsIsStillPlaced) {
  rig->Start(2, {});
  rig->NextSells({Outcome::Refused});
  rig->Buy(Base::BTC, 0.5, 7000);
  rig->Step();
  // The refused order is not on the exchange, so an equal one is someone else's.
  rig->ForeignSell(Base::BTC, 0.5, 7350);
  rig->Step();
  EXPECT_EQ(rig->Sent().size(), 2u);
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, UnknownOutcomeIsLookedForBeforeTheSellIsTriedAgain) {
  struct Case {
    const char* name;
    Outcome first;
    std::size_t sent;  // sell requests in all
  } cases[] = {
      {"the request never arrived", Outcome::Unanswered, 2},
      {"the order stands, its answer was lost", Outcome::Lost, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig = GetParam() == Driver::Poll ? std::unique_ptr<DriverRig>(std::make_unique<PollRig>())
                                     : std::make_unique<GdaxRig>();
    rig->Start(2, {});
    rig->NextSells({c.first});
    rig->Buy(Base::BTC, 0.5, 7000);
    rig->StepFor(4);
    EXPECT_EQ(rig->Sent().size(), c.sent);
    EXPECT_EQ(rig->Owed(), 0u);
  }
}

TEST_P(OwedSellsTest, SellOfUnknownOutcomeWaitsForALookThatWorked) {
  rig->Start(2, {});
  rig->NextSells({Outcome::Lost});
  rig->Buy(Base::BTC, 0.5, 7000);
  rig->Step();
  rig->FailNextLook();
  rig->Step();
  EXPECT_EQ(rig->Sent().size(), 1u) << "tried again without looking";
  EXPECT_EQ(rig->Owed(), 1u);
  rig->StepFor(3);
  EXPECT_EQ(rig->Sent().size(), 1u);
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, OwnSellNeverSettlesAnotherDebt) {
  rig->Start(2, {});
  // Two equal buys: the first sell stands, the second's request gets no answer. The first one,
  // new on the exchange since, is the loop's own and says nothing of the second.
  rig->NextSells({Outcome::Placed, Outcome::Unanswered});
  rig->Buy(Base::BTC, 0.5, 7000);
  rig->Buy(Base::BTC, 0.5, 7000);
  rig->StepFor(4);
  EXPECT_EQ(rig->Sent().size(), 3u);
  EXPECT_EQ(rig->Owed(), 0u);
}

TEST_P(OwedSellsTest, AnsweredBuyIsRememberedWhileItsSourceMayShowItAgain) {
  rig->Start(2, {Base::BTC});
  const std::string id = rig->Buy(Base::BTC, 0.5, 7000);
  rig->Step();
  EXPECT_GT(rig->Remembered(), 0u);
  // Left out for a while, then told of again: not sold a second time.
  rig->LeaveOutBuys();
  const int window = static_cast<int>(rig->ShownWindow().count());
  rig->StepFor(window / 2);
  EXPECT_GT(rig->Remembered(), 0u);
  rig->BuyAgain(id);
  rig->Step();
  EXPECT_EQ(rig->Sent().size(), 1u);
  // Left out for longer than its source can show it: nothing of it is kept.
  rig->LeaveOutBuys();
  rig->StepFor(window + 120);
  EXPECT_EQ(rig->Remembered(), 0u);
  EXPECT_EQ(rig->Sent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothSources, OwedSellsTest, testing::Values(Driver::Poll, Driver::Gdax),
                         [](const testing::TestParamInfo<Driver>& info) {
                           return info.param == Driver::Poll ? "Polling" : "GdaxFeed";
                         });

}  // namespace
