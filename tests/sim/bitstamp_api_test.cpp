// The Bitstamp stand-in against the bot's own Bitstamp client, adapter and sell-loop part over a
// real socket: every call the bot makes is answered and decodes, the checks refuse what Bitstamp
// refuses in Bitstamp's words, and a buy filled in parts shows up as the sell loop needs it.
#include "sim/bitstamp/api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitstamp/client.h"
#include "bitstamp/endpoint.h"
#include "bitstamp/product.h"
#include "bitstamp/request.h"
#include "model/bitstamp/adapter.h"
#include "model/bitstamp/sell_part.h"
#include "pricing/pricing.h"
#include "sim/bitstamp/wire.h"
#include "sim/http_server.h"
#include "sim/venue_log.h"
#include "support/test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The stand-in with a frozen walk, served over a socket by the simulator's HTTP server on a
// thread of its own, its event lines (the venue's among them, as the program writes them) in a
// temporary file.
class BitstampApiTest : public ::testing::Test {
 protected:
  BitstampApiTest()
      : events_(std::tmpfile()),
        log_(events_),
        context_{io_, log_, faults_, sim::VenueOptions{1, 0, 0.0025, 2}},
        api_(context_),
        server_(
            io_, [this](const sim::Request& request) { return api_.Handle(request); },
            sim::HttpServerOptions{"Bitstamp", {}, &log_}) {
    sim::LogVenueEvents(api_.GetVenue(), log_);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~BitstampApiTest() override {
    io_.stop();
    thread_.join();
    std::fclose(events_);
  }

  std::string BaseUrl() const { return api_.Exports(server_.BaseUrl()).at(0).second; }

  // Runs `work` on the server's thread, where the stand-in and its venue live, and waits for it.
  template <class Work>
  auto OnServer(Work work) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    boost::asio::post(io_, [&task] { task(); });
    return result.get();
  }
  sim::Response Handle(const sim::Request& request) {
    return OnServer([&] { return api_.Handle(request); });
  }

  // A client signed with the demo keys, or with others.
  std::unique_ptr<bitstamp::Client> Client(sim::BitstampKeys keys = sim::BitstampApi::DemoKeys(),
                                           net::Clock& clock = net::SystemClock()) {
    return std::make_unique<bitstamp::Client>(BaseUrl(), keys.key, keys.secret, keys.customerId,
                                              net::HttpOptions{}, clock);
  }

  // The event lines written so far.
  std::vector<std::string> Events() {
    return OnServer([this] {
      std::fflush(events_);
      std::rewind(events_);
      std::vector<std::string> lines;
      char line[4096];
      while (std::fgets(line, sizeof line, events_) != nullptr) lines.emplace_back(line);
      std::fseek(events_, 0, SEEK_END);
      return lines;
    });
  }

  // The request the client would send to `path` with `form`, signed with the demo keys.
  static sim::Request Signed(const std::string& path, bitstamp::Form form, std::string nonce,
                             std::string secret = sim::BitstampApi::DemoKeys().secret) {
    const sim::BitstampKeys& keys = sim::BitstampApi::DemoKeys();
    return sim::Request{
        "POST",
        "/api/v2" + path,
        {{"Content-Type", "application/x-www-form-urlencoded"}},
        bitstamp::SignedBody(std::move(form), keys.key, secret, keys.customerId, nonce)};
  }

  std::FILE* events_;
  boost::asio::io_context io_{1};
  sim::EventLog log_;
  sim::Faults faults_{0, 1};
  sim::Context context_;
  sim::BitstampApi api_;
  sim::HttpServer server_;
  std::thread thread_;
};

TEST_F(BitstampApiTest, DescribesItselfAsTheBotAsksForIt) {
  EXPECT_EQ(api_.Name(), "Bitstamp");
  EXPECT_THAT(api_.Exports("http://127.0.0.1:5000"),
              ElementsAre(std::pair<std::string, std::string>{"DIPHARVESTER_BITSTAMP_REST",
                                                              "http://127.0.0.1:5000/api/v2"}));
  const auto credentials = api_.Credentials();
  ASSERT_THAT(credentials, SizeIs(3));
  EXPECT_EQ(credentials[0].first, "API key");
  EXPECT_EQ(credentials[1].first, "API secret");
  EXPECT_EQ(credentials[2].first, "Bitstamp customer ID");
  // Every market the bot knows is there.
  for (const auto& market : bitstamp::GetMarkets()) {
    EXPECT_NE(sim::FindBitstampMarket(market.Name), nullptr) << market.Name;
  }
}

TEST_F(BitstampApiTest, SignsAsTheBotsClientSigns) {
  // Two signatures written apart: the client's and the stand-in's.
  const sim::BitstampKeys keys{"KEY", "SECRET", "123456"};
  EXPECT_EQ(sim::BitstampSignature("1512140400000000000", keys),
            bitstamp::Sign("1512140400000000000123456KEY", "SECRET"));
}

TEST_F(BitstampApiTest, EveryCallOfTheBotIsAnswered) {
  auto client = Client();
  auto publicClient = Client({"", "", ""});
  auto ticker = publicClient->Ticker("btceur");
  ASSERT_TRUE(ticker) << ticker.error().message;
  EXPECT_DOUBLE_EQ(ticker->Last, 7000);
  EXPECT_GE(ticker->High, ticker->Last);
  auto book = client->OrderBook("btceur");
  ASSERT_TRUE(book) << book.error().message;
  ASSERT_FALSE(book->Bids.empty());
  ASSERT_FALSE(book->Asks.empty());
  EXPECT_LT(book->Bids.front().Price(), book->Asks.front().Price());
  auto bids = client->OrderBookSide("xrpeur", bitstamp::BookSide::Bids);
  ASSERT_TRUE(bids) << bids.error().message;
  EXPECT_FALSE(bids->empty());

  auto buy = client->BuyLimitOrder("btceur", 0.25, 6500);
  ASSERT_TRUE(buy) << buy.error().message;
  EXPECT_EQ(buy->Side(), "buy");
  EXPECT_DOUBLE_EQ(buy->Price, 6500);
  EXPECT_DOUBLE_EQ(buy->Amount, 0.25);
  EXPECT_EQ(buy->CurrencyPair, "BTC/EUR");
  auto sell = client->SellLimitOrder("ethbtc", 1.5, 0.07);
  ASSERT_TRUE(sell) << sell.error().message;
  EXPECT_EQ(sell->Side(), "sell");

  auto all = client->GetOpenOrders();
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_THAT(*all, SizeIs(2));
  EXPECT_EQ((*all)[0].Id, buy->Id);
  EXPECT_EQ((*all)[1].CurrencyPair, "ETH/BTC");
  auto one = client->GetOpenOrdersEx("btceur");
  ASSERT_TRUE(one) << one.error().message;
  ASSERT_THAT(*one, SizeIs(1));
  EXPECT_EQ((*one)[0].Id, buy->Id);

  ASSERT_TRUE(client->CancelOrder(buy->Id));
  one = client->GetOpenOrdersEx("btceur");
  ASSERT_TRUE(one) << one.error().message;
  EXPECT_THAT(*one, IsEmpty());
  auto history = client->GetUserTransactions();
  ASSERT_TRUE(history) << history.error().message;
  EXPECT_THAT(*history, IsEmpty());
  auto marketHistory = client->GetUserTransactionsEx("btceur");
  ASSERT_TRUE(marketHistory) << marketHistory.error().message;

  const auto events = Events();
  ASSERT_THAT(events, SizeIs(3));
  EXPECT_THAT(events[0], HasSubstr(R"("event":"placed")"));
  EXPECT_THAT(events[0], HasSubstr(R"("id":")" + buy->Id + "\""));
  EXPECT_THAT(events[2], HasSubstr(R"("event":"cancelled")"));
}

TEST_F(BitstampApiTest, RefusesAsBitstampRefuses) {
  auto client = Client();
  const sim::BitstampKeys& demo = sim::BitstampApi::DemoKeys();
  const struct {
    const char* what;
    net::Status status;
    const char* message;
  } cases[] = {
      {"wrong secret",
       Client({demo.key, "not the secret", demo.customerId})->CancelOrder("2814205001"),
       "Invalid signature"},
      {"unknown key", Client({"someone", demo.secret, demo.customerId})->CancelOrder("1"),
       "API key not found"},
      {"more than the balance",
       [&]() -> net::Status {
         if (auto r = client->BuyLimitOrder("btceur", 20, 7000); !r) return net::Fail(r.error());
         return {};
       }(),
       "map[__all__:[You need 140350.00 EUR to open that order. You have only 100000.00 EUR "
       "available. Check your account balance for details.]]"},
      {"more than is held",
       [&]() -> net::Status {
         if (auto r = client->SellLimitOrder("btceur", 11, 7000); !r) return net::Fail(r.error());
         return {};
       }(),
       "map[__all__:[You need 11.00000000 BTC to open that order. You have only 10.00000000 BTC "
       "available. Check your account balance for details.]]"},
      {"below the minimum",
       [&]() -> net::Status {
         if (auto r = client->BuyLimitOrder("btceur", 0.0001, 7000); !r)
           return net::Fail(r.error());
         return {};
       }(),
       "map[__all__:[Minimum order size is 5.0 EUR.]]"},
      {"too fine a price",
       [&]() -> net::Status {
         if (auto r = client->BuyLimitOrder("xrpeur", 100, 0.123456); !r)
           return net::Fail(r.error());
         return {};
       }(),
       "map[price:[Ensure that there are no more than 5 decimal places.]]"},
      {"unknown order", client->CancelOrder("2814205999"), "Order not found"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status) << c.what;
    EXPECT_EQ(c.status.error().message, c.message) << c.what;
    EXPECT_TRUE(c.status.error().refused) << c.what;
  }
  // Nothing was placed, and every refusal left its line.
  EXPECT_THAT(OnServer([this] { return api_.GetVenue().Orders(); }), IsEmpty());
  const auto events = Events();
  ASSERT_THAT(events, SizeIs(7));
  EXPECT_THAT(events[0], HasSubstr(R"("event":"rejected")"));
  EXPECT_THAT(events[0], HasSubstr("Invalid signature"));
  EXPECT_THAT(events[2], HasSubstr(R"("event":"refused")"));
  for (const auto& line : events) EXPECT_THAT(line, ::testing::Not(HasSubstr(demo.secret)));
}

TEST_F(BitstampApiTest, RefusesAReusedNonce) {
  // Two clients on one stopped clock send the same nonces.
  testsupport::TestClock clock;
  auto first = Client(sim::BitstampApi::DemoKeys(), clock);
  auto second = Client(sim::BitstampApi::DemoKeys(), clock);
  ASSERT_TRUE(first->GetOpenOrders());
  auto again = second->GetOpenOrders();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "Invalid nonce");
  EXPECT_TRUE(again.error().refused);
  // A smaller nonce is no better; the next larger one passes.
  EXPECT_THAT(Handle(Signed("/open_orders/all/", {}, "5")).body,
              HasSubstr(R"({"status": "error", "reason": "Invalid nonce", "code": "API0004"})"));
  EXPECT_TRUE(second->GetOpenOrders());
}

TEST_F(BitstampApiTest, AnswersBadRequestsWithoutHarm) {
  const std::string nonce = "1512140400000000000";
  const sim::BitstampKeys& demo = sim::BitstampApi::DemoKeys();
  const struct {
    const char* what;
    sim::Request request;
    unsigned status;
    const char* body;  // a part of the reply
  } cases[] = {
      {"unknown path", Signed("/withdraw_everything/", {}, nonce), 404, "404 Not Found"},
      {"outside the API", {"GET", "/", {}, ""}, 404, "404 Not Found"},
      {"unknown pair", Signed("/buy/btcxyz/", {{"amount", "1"}, {"price", "1"}}, nonce), 404,
       "404 Not Found"},
      {"no pair", Signed("/buy/", {{"amount", "1"}, {"price", "1"}}, nonce), 404, "404 Not Found"},
      {"a GET",
       {"GET", "/api/v2/balance/", {}, ""},
       200,
       R"("reason": "Missing key, signature and nonce parameters", "code": "API0000")"},
      {"a JSON body",
       {"POST",
        "/api/v2/balance/",
        {{"Content-Type", "application/json"}},
        R"({"key":")" + demo.key + R"("})"},
       200,
       "API0000"},
      {"bad signature", Signed("/balance/", {}, nonce, "wrong"), 200,
       R"({"status": "error", "reason": "Invalid signature", "code": "API0005"})"},
      {"no amount", Signed("/buy/btceur/", {{"price", "7000"}}, nonce + "1"), 200,
       R"("reason": {"amount": ["This field is required."]})"},
      {"not a number", Signed("/buy/btceur/", {{"amount", "1e3"}, {"price", "7000"}}, nonce + "2"),
       200, R"("reason": {"amount": ["Enter a number."]})"},
      {"nothing", Signed("/sell/btceur/", {{"amount", "0"}, {"price", "7000"}}, nonce + "3"), 200,
       R"("reason": {"amount": ["Ensure this value is greater than or equal to 0.00000001."]})"},
      {"cancel without id", Signed("/cancel_order/", {}, nonce + "4"), 200,
       R"("reason": {"id": ["This field is required."]})"},
      {"cancel of no number", Signed("/cancel_order/", {{"id", "x'1"}}, nonce + "5"), 200,
       R"("reason": "Order not found")"},
      {"bad window", Signed("/user_transactions/", {{"limit", "-1"}}, nonce + "6"), 200,
       R"("reason": {"limit": ["Invalid limit."]})"},
  };
  for (const auto& c : cases) {
    const sim::Response response = Handle(c.request);
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_THAT(response.body, HasSubstr(c.body)) << c.what;
  }
  EXPECT_THAT(OnServer([this] { return api_.GetVenue().Orders(); }), IsEmpty());
}

TEST_F(BitstampApiTest, BalancesAndOrderStatusFollowTheOrders) {
  const std::string nonce = "1512140400000000000";
  auto placed = Client()->BuyLimitOrder("btceur", 0.5, 6000);
  ASSERT_TRUE(placed) << placed.error().message;
  const std::string balance = Handle(Signed("/balance/btceur/", {}, nonce + "1")).body;
  // 3000 EUR and the fee of a quarter percent are held for the order.
  EXPECT_THAT(balance, HasSubstr(R"("eur_available": "96992.50")"));
  EXPECT_THAT(balance, HasSubstr(R"("eur_reserved": "3007.50")"));
  EXPECT_THAT(balance, HasSubstr(R"("btceur_fee": "0.25")"));
  EXPECT_THAT(balance, ::testing::Not(HasSubstr("xrp_")));
  const std::string status =
      Handle(Signed("/order_status/", {{"id", placed->Id}}, nonce + "2")).body;
  EXPECT_THAT(status, HasSubstr(R"("status": "Open")"));
  EXPECT_THAT(status, HasSubstr(R"("transactions": [])"));
  EXPECT_THAT(status, HasSubstr(R"("amount_remaining": "0.50000000")"));
}

// The bot's adapter and sell-loop part against the stand-in, as `buy`, `sell` and `profits` use
// them.
TEST_F(BitstampApiTest, ABuyFilledInPartsIsAnsweredWithASell) {
  model::Services services;
  services.endpoints.Set(bitstamp::kRestEndpoint, BaseUrl());
  const sim::BitstampKeys& demo = sim::BitstampApi::DemoKeys();
  std::vector<std::string> answers{demo.key, demo.secret, demo.customerId};
  std::size_t asked = 0;
  services.prompt = [&](std::string_view) -> net::Result<std::string> {
    return answers.at(asked++ % answers.size());
  };
  model::Bitstamp adapter(
      model::ExchangeInfo{"Bitstamp", "https://www.bitstamp.net", {BaseUrl(), ""}, {}, ""},
      services);
  auto client = adapter.GetClient(true);
  ASSERT_TRUE(client) << client.error().message;
  model::Book ladder;
  ladder.push_back(model::BookEntry{6800, 0, false});
  ASSERT_TRUE(adapter.Buy(*client, "btceur", ladder, 0.02));
  auto opened = adapter.GetOpened(*client, "btceur");
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_THAT(*opened, SizeIs(1));

  model::BitstampSellPart part(adapter, services);
  part.SetCredentials(answers);
  auto before = part.FetchOpen();
  ASSERT_TRUE(before) << before.error().message;
  ASSERT_THAT(*before, SizeIs(1));
  const std::string buyId = (*before)[0].id;

  // The price falls through the order, which fills in parts, one per step.
  sim::Venue& venue = api_.GetVenue();
  OnServer([&] { venue.SetPrice("BTC-EUR", 6790, sim::Clock::now()); });
  auto partly = part.FetchOpen();
  ASSERT_TRUE(partly) << partly.error().message;
  ASSERT_THAT(*partly, SizeIs(1)) << "the first part leaves the rest open";
  EXPECT_EQ((*partly)[0].id, buyId);
  EXPECT_EQ((*partly)[0].market, "btceur");
  EXPECT_LT((*partly)[0].amount, 0.02);
  OnServer([&] {
    for (int step = 0; step < 10 && venue.Orders().front().status == sim::Status::open; ++step) {
      venue.Step(sim::Clock::now());
    }
  });
  auto after = part.FetchOpen();
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_THAT(*after, IsEmpty());
  auto executed = part.WereExecuted(*before);
  ASSERT_TRUE(executed) << executed.error().message;
  EXPECT_THAT(*executed, ElementsAre(true));

  auto fills = part.FetchFills();
  ASSERT_TRUE(fills) << fills.error().message;
  ASSERT_THAT(*fills, SizeIs(2));
  double filled = 0;
  for (const auto& fill : *fills) {
    EXPECT_EQ(fill.orderId, buyId);
    EXPECT_EQ(fill.side, model::OrderSide::Buy);
    EXPECT_EQ(fill.market, "btceur");
    EXPECT_DOUBLE_EQ(fill.price, 6800);
    filled += fill.amount;
  }
  EXPECT_NE((*fills)[0].key, (*fills)[1].key);
  EXPECT_NEAR(filled, 0.02, 1e-12);
  // `profits` reads the same parts as closed orders.
  auto closed = adapter.GetClosed(*client, "btceur");
  ASSERT_TRUE(closed) << closed.error().message;
  ASSERT_THAT(*closed, SizeIs(2));
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Buy);
  EXPECT_EQ((*closed)[0].Market, "btceur");

  // The answer: the bought amount at the buy price times 1.05.
  const double price = pricing::Multiply(6800, 1.05, part.Precision("btceur"));
  auto sold = part.PlaceSell("btceur", filled, price);
  ASSERT_TRUE(sold) << sold.error().message;
  auto selling = part.FetchOpen();
  ASSERT_TRUE(selling) << selling.error().message;
  ASSERT_THAT(*selling, SizeIs(1));
  EXPECT_EQ((*selling)[0].id, *sold);
  EXPECT_EQ((*selling)[0].side, model::OrderSide::Sell);
  EXPECT_DOUBLE_EQ((*selling)[0].price, 7140);
  EXPECT_NEAR((*selling)[0].amount, 0.02, 1e-12);
  // The bought coins are held for the sell; what was paid for them is gone.
  const sim::Balance btc = OnServer([&] { return venue.BalanceOf("BTC"); });
  EXPECT_NEAR(btc.available + btc.held, 10.02, 1e-9);
  EXPECT_NEAR(btc.held, 0.02, 1e-9);
  EXPECT_NEAR(OnServer([&] { return venue.BalanceOf("EUR").available; }), 100000 - 136 * 1.0025,
              1e-6);

  const auto events = Events();
  std::size_t fillLines = 0;
  for (const auto& line : events) {
    if (line.find(R"("event":"fill")") != std::string::npos) ++fillLines;
  }
  EXPECT_EQ(fillLines, 2u);
}

}  // namespace
