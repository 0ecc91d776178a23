// A reply that never comes. Every Bitstamp request has a time limit, so each operation of the
// adapter, and each command on top of it, ends with a clean error instead of waiting for ever.
// These run in-process, where the limit can be made short through the adapter's services; the
// program's own limit is the same mechanism with its default length.
//
// What a case proves is which request the error names, never how fast anything is: a loaded
// machine may keep an answered request past a short limit, which shows as the time limit of
// another request, and the case then runs again with a longer limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>

#include "bitstamp/endpoint.h"
#include "command/command.h"
#include "command/flag.h"
#include "command/registry.h"
#include "model/exchanges.h"
#include "notify/endpoint.h"
#include "program/program_fixture.h"
#include "support/fake_bitstamp.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeBitstamp;
using testsupport::FakeResponse;
using namespace std::chrono_literals;

class Silence : public ::testing::Test {
 protected:
  Silence() : bitstamp({e2e::kKey, e2e::kSecret, e2e::kCustomer}) {
    bitstamp.SetOrderBook("btceur", R"({"bids": [["6900.00", "1.0"], ["6500.00", "2.0"]],)"
                                    R"( "asks": [["7100.00", "1.0"]]})");
    bitstamp.SetTicker("btceur", "7000.00", "7500.00");
    // The user types the three credentials, then no Pushover application key.
    services.prompt = [this](std::string_view name) -> net::Result<std::string> {
      if (name == "API key") return std::string(e2e::kKey);
      if (name == "API secret") return std::string(e2e::kSecret);
      if (name == "Bitstamp customer ID") return std::string(e2e::kCustomer);
      return std::string();
    };
    services.clock = &net::SystemClock();
    services.out = &out;
    services.http.connectTimeout = 2s;
    services.endpoints.Set(bitstamp::kRestEndpoint, bitstamp.BaseUrl());
    services.endpoints.Set(notify::kPushoverEndpoint,
                           "http://127.0.0.1:9/1");  // never reached: no notices
  }

  void TearDown() override { EXPECT_THAT(bitstamp.Problems(), IsEmpty()); }

  // What the error for a silent `path` reads.
  std::string TimeLimit(const std::string& path) const {
    return "http: POST " + bitstamp.BaseUrl() + path + ": time limit exceeded";
  }

  // Runs `run` with `path` silent under time limits of 0.5, 1, 2, 4 and 8 seconds, until the error
  // it ends with is not the time limit of a request the fake answered; returns that error.
  net::Status UntilSilenceEnds(const std::string& path, const std::function<net::Status()>& run) {
    net::Status done;
    for (auto limit = 500ms; limit <= 8s; limit *= 2) {
      services.http.requestTimeout = limit;
      bitstamp.ClearOverrides();
      bitstamp.Override(path, FakeResponse::Silence());
      done = run();
      if (done.has_value() || !IsTimeLimitOfAnswered(done.error().message, path)) return done;
    }
    return done;
  }

  // Whether `message` is the time limit of a request other than the silent one at `path`.
  bool IsTimeLimitOfAnswered(const std::string& message, const std::string& path) const {
    const std::string head = "http: POST " + bitstamp.BaseUrl();
    return message.rfind(head, 0) == 0 && message.ends_with(": time limit exceeded") &&
           message != TimeLimit(path);
  }

  void ExpectNoSecret(const std::string& text) const {
    for (const std::string& secret : e2e::Secrets(bitstamp)) {
      EXPECT_THAT(text, Not(HasSubstr(secret)));
    }
  }

  FakeBitstamp bitstamp;
  std::ostringstream out;
  model::Services services;
};

TEST_F(Silence, EndsEveryOperationOfTheAdapter) {
  using Operation = std::function<net::Status(model::Exchange&, const model::Client&)>;
  const auto status = [](const auto& result) -> net::Status {
    if (result) return {};
    return net::Fail(result.error());
  };
  model::Book ladder{{6900, 1, false}, {6500, 2, false}};
  const struct {
    const char* name;
    std::string path;
    Operation call;
  } cases[] = {
      {"GetTicker", "/ticker/btceur/",
       [&](model::Exchange& exchange, const model::Client&) {
         return status(exchange.GetTicker("btceur"));
       }},
      {"Get24hHigh", "/ticker/btceur/",
       [&](model::Exchange& exchange, const model::Client&) {
         return status(exchange.Get24hHigh("btceur"));
       }},
      {"GetBook", "/order_book/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return status(exchange.GetBook(client, "btceur", model::BookSide::Bids, 10));
       }},
      {"Order", "/sell/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return status(exchange.Order(
             client, model::Order{model::OrderSide::Sell, "btceur", 0.1, 7350, {}}));
       }},
      {"GetOpened", "/open_orders/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return status(exchange.GetOpened(client, "btceur"));
       }},
      {"GetClosed", "/user_transactions/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return status(exchange.GetClosed(client, "btceur"));
       }},
      {"Buy reading the open orders", "/open_orders/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return exchange.Buy(client, "btceur", ladder, 0.05);
       }},
      {"Buy cancelling", "/cancel_order/",
       [&](model::Exchange& exchange, const model::Client& client) {
         bitstamp.AddOpenOrder("btceur", 0, "6600.00", "0.05000000");
         return exchange.Buy(client, "btceur", ladder, 0.05);
       }},
      {"Buy placing", "/buy/btceur/",
       [&](model::Exchange& exchange, const model::Client& client) {
         return exchange.Buy(client, "btceur", ladder, 0.05);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Status done = UntilSilenceEnds(c.path, [&]() -> net::Status {
      // Made anew, so that the client takes the time limit of this run.
      model::Exchanges exchanges = model::NewExchanges(services);
      model::Exchange& exchange = *exchanges.FindByName("bitstamp");
      const auto client = exchange.GetClient(true);
      if (!client) return net::Fail(client.error());
      return c.call(exchange, *client);
    });
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message, TimeLimit(c.path));
    ExpectNoSecret(done.error().message);
  }
}

TEST_F(Silence, EndsEachCommandWithItsError) {
  std::optional<net::Error> reported;
  command::CommandCallBack callBack = [&](const std::string&, int, const net::Error& err) {
    reported = err;
  };
  const command::CommandMeta meta{.AppName = "dipharvester",
                                  .AppVersion = "0.0.3",
                                  .CallBack = &callBack,
                                  .Services = &services,
                                  .NewExchanges = model::NewExchanges};
  const command::Commands commands = command::RegisterCommands(&meta);
  const struct {
    std::vector<std::string> line;  // after the program's path
    std::string path;
  } cases[] = {
      {{"book", "--exchange=bitstamp", "--market=btceur", "--agg=10"}, "/order_book/btceur/"},
      {{"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10", "--size=0.05", "--test"},
       "/ticker/btceur/"},
      {{"buy", "--exchange=bitstamp", "--market=btceur", "--agg=10", "--size=0.05"},
       "/user_transactions/btceur/"},
      {{"order", "--exchange=bitstamp", "--side=buy", "--market=btceur", "--size=0.25",
        "--price=7000"},
       "/buy/btceur/"},
      {{"profits", "--exchange=bitstamp"}, "/user_transactions/ethbtc/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.front() + " " + c.path);
    int code = 0;
    const net::Status done = UntilSilenceEnds(c.path, [&]() -> net::Status {
      reported.reset();
      out.str("");
      std::vector<std::string> line{"dipharvester"};
      line.insert(line.end(), c.line.begin(), c.line.end());
      command::SetProcessArgs(line);
      const auto cmd = commands.at(c.line.front())();
      code = cmd->Run({c.line.begin() + 1, c.line.end()});
      if (!reported) return {};
      return net::Fail(*reported);
    });
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message, TimeLimit(c.path));
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
