// One exchange adapter wired to its fake exchange, as the adapter tests drive it: services with a
// prompt that answers from a list and a clock that moves one millisecond at every reading (so that
// every nonce is new), pointed at the fake. Each exchange's rig says how its fake is set up and
// read, in the words every exchange shares, so that one suite of cases runs against all of them.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/exchange.h"
#include "model/services.h"
#include "net/endpoints.h"
#include "support/fake_numbers.h"
#include "support/test_clock.h"

namespace modeltest {

// Price and size of one level of a book, or of an order.
struct Level {
  double price;
  double size;
};

// An open order as a fake holds it, in the shared words.
struct FakeOrder {
  std::string id;
  model::OrderSide side;
  double price;
  double size;
};

// A number text as the rigs compare them: "6800.00000000" and "6800" are both "6800".
inline std::string Num(const std::string& text) {
  char out[64];
  std::snprintf(out, sizeof out, "%.10g", testsupport::Number(text));
  return out;
}

// `value` as the rigs write numbers into fake replies: "6999.6", "0.0124", "7000".
inline std::string Text(double value) {
  char out[64];
  std::snprintf(out, sizeof out, "%.10g", value);
  return out;
}

class AdapterRig {
 public:
  virtual ~AdapterRig() = default;

  model::Exchange& Exchange() { return *exchange_; }
  // The names the prompt was asked for, in order.
  const std::vector<std::string>& Asked() const { return asked_; }
  // What the prompt answers next, in order; it fails with "no answer" once they are used up.
  void Answer(std::vector<std::string> answers) { answers_.assign(answers.begin(), answers.end()); }

  // A private client of the fake's user, with the credentials typed at the prompts.
  model::Client Private() {
    Answer(Typed());
    auto client = exchange_->GetClient(true);
    EXPECT_TRUE(client.has_value()) << client.error().message;
    return client.value_or(model::Client{});
  }

  // --- The exchange's words ---
  // The credential prompts, in the order the adapter asks, and what the user types at them.
  virtual std::vector<std::string> Prompts() const = 0;
  virtual std::vector<std::string> Typed() const = 0;
  // The market the cases trade in, another market of the fake, and a market it does not know.
  virtual std::string Market() const = 0;
  virtual std::string OtherMarket() const = 0;
  virtual std::string UnknownMarket() const = 0;
  // A client value of the adapter's own kind that holds no client.
  virtual model::Client EmptyClient() const = 0;

  // --- Setting the fake up ---
  virtual void SetTicker(const std::string& market, double last, double high) = 0;
  // Makes the fake refuse the public data of UnknownMarket(), as the exchange does; returns the
  // error the adapter then gives.
  virtual std::string RefuseUnknownMarket() = 0;
  virtual void SetBook(const std::string& market, const std::vector<Level>& bids,
                       const std::vector<Level>& asks) = 0;
  // Adds an open order; returns its id.
  virtual std::string AddOpen(const std::string& market, model::OrderSide side, Level order) = 0;
  // What the adapter gives as the CreatedAt of an order that AddOpen added.
  virtual std::chrono::system_clock::time_point OpenedAt() const = 0;
  // Fills the whole of an open order.
  virtual void Fill(const std::string& id) = 0;
  // Refuses the next cancellation of the order `id`, or the next placement, as the exchange
  // refuses; returns the error the adapter then gives.
  virtual std::string RefuseNextCancel(const std::string& id) = 0;
  virtual std::string RefuseNextPlacement() = 0;
  // Refuses the next read of the open orders; returns the error the adapter then gives.
  virtual std::string RefuseNextOpenOrders() = 0;

  // --- Reading the fake ---
  // The open orders, in the order they were added.
  virtual std::vector<FakeOrder> OpenOrders() const = 0;
  // Every request received, in order, in shared words: "open orders" (a later page of them is
  // left out), "cancel <id>", "buy <price> <size>", "sell <price> <size>"; any other request
  // as the exchange names it.
  virtual std::vector<std::string> Actions() const = 0;
  virtual std::size_t Requests() const = 0;
  virtual std::vector<std::string> Problems() const = 0;

 protected:
  AdapterRig() {
    clock_.StepOnEveryRead(std::chrono::milliseconds{1});
    services_.prompt = [this](std::string_view name) -> net::Result<std::string> {
      asked_.emplace_back(name);
      if (answers_.empty()) return net::Fail("no answer");
      std::string answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    services_.clock = &clock_;
    services_.out = &out_;
  }

  // The adapter, made once the derived rig has pointed the services at its fake.
  void Adopt(std::unique_ptr<model::Exchange> exchange) { exchange_ = std::move(exchange); }

  testsupport::TestClock clock_{std::chrono::sys_days{std::chrono::year{2017} /
                                                      std::chrono::December / 1} +
                                std::chrono::hours{15}};
  std::ostringstream out_;
  model::Services services_;

 private:
  std::deque<std::string> answers_;
  std::vector<std::string> asked_;
  std::unique_ptr<model::Exchange> exchange_;
};

// A rig of the adapter type `Adapter` and the fake type `Fake`: the fake, made with the user's
// credentials, and the adapter pointed at it through the endpoint `endpoint`.
template <class AdapterType, class FakeType>
class RigOf : public AdapterRig {
 public:
  FakeType& Fake() { return fake_; }
  AdapterType& Adapter() { return *adapter_; }
  model::Services& Services() { return services_; }
  std::size_t Requests() const override { return fake_.Calls().size(); }
  std::vector<std::string> Problems() const override { return fake_.Problems(); }

 protected:
  // `info` gives the adapter's description from the fake's address.
  RigOf(typename FakeType::Credentials credentials, const net::Endpoint& endpoint,
        const std::function<model::ExchangeInfo(const std::string& url)>& info)
      : fake_(std::move(credentials)) {
    services_.endpoints.Set(endpoint, fake_.BaseUrl());
    auto exchange = std::make_unique<AdapterType>(info(fake_.BaseUrl()), services_);
    adapter_ = exchange.get();
    Adopt(std::move(exchange));
  }

  // The levels as a JSON list, each written by `entry`.
  static std::string JsonList(const std::vector<Level>& levels,
                              const std::function<std::string(const Level&)>& entry) {
    std::string json = "[";
    for (const Level& level : levels) json += (json.size() > 1 ? ", " : "") + entry(level);
    return json + "]";
  }

  FakeType fake_;

 private:
  AdapterType* adapter_ = nullptr;
};

// A fixture owning one rig of type `Rig`, checking at the end that every request reached the fake
// well-formed and signed.
template <class Rig>
class RigTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_THAT(rig_.Problems(), ::testing::IsEmpty()); }

  Rig rig_;
};

}  // namespace modeltest
