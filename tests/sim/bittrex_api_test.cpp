// The Bittrex stand-in against the bot's own Bittrex client and adapter, over a real socket: every
// call the bot makes is answered in a shape the client decodes, the checks refuse what Bittrex
// refuses in Bittrex's words, and a buy that fills in parts reaches the sell loop as one filled
// buy to answer with a sell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bittrex/client.h"
#include "bittrex/endpoint.h"
#include "bittrex/time.h"
#include "model/bittrex/adapter.h"
#include "model/bittrex/sell_part.h"
#include "sim/exchange_api.h"
#include "sim/http_server.h"
#include "sim/venue_log.h"
#include "support/test_clock.h"

namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

class BittrexApiTest : public testing::Test {
 protected:
  BittrexApiTest()
      : events_(open_memstream(&eventText_, &eventSize_)),
        log_(events_),
        faults_(0, 1),
        context_{io_, log_, faults_, FrozenWalk()},
        api_(sim::MakeBittrex(context_)),
        server_(std::make_unique<sim::HttpServer>(
            io_, [this](const sim::Request& request) { return api_->Handle(request); },
            sim::HttpServerOptions{"Bittrex", {}, &log_})) {
    sim::LogVenueEvents(Venue(), log_);
    const auto credentials = api_->Credentials();
    key_ = credentials.at(0).second;
    secret_ = credentials.at(1).second;
    thread_ = std::thread([this] { io_.run(); });
  }

  ~BittrexApiTest() override {
    io_.stop();
    thread_.join();
    server_.reset();
    std::fclose(events_);
    std::free(eventText_);
  }

  static sim::VenueOptions FrozenWalk() {
    sim::VenueOptions options;
    options.speed = 0;  // prices move only by SetPrice
    options.fillParts = 2;
    return options;
  }

  std::string BaseUrl() const { return api_->Exports(server_->BaseUrl()).at(0).second; }

  std::unique_ptr<bittrex::BittrexClient> Client(net::Clock& clock = net::SystemClock()) {
    return Client(key_, secret_, clock);
  }
  std::unique_ptr<bittrex::BittrexClient> Client(const std::string& key, const std::string& secret,
                                                 net::Clock& clock = net::SystemClock()) {
    return std::make_unique<bittrex::BittrexClient>(BaseUrl(), key, secret, net::HttpOptions{},
                                                    clock);
  }

  sim::Response Raw(const std::string& method, const std::string& target) {
    return api_->Handle(sim::Request{method, target, {{"Host", "127.0.0.1"}}, ""});
  }

  // The event lines written so far.
  std::vector<std::string> Events() {
    std::fflush(events_);
    std::vector<std::string> lines;
    std::string text(eventText_, eventSize_);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  sim::Venue& Venue() { return api_->GetVenue(); }

  // The venue's id of an order, as the event lines give it: the last group of its uuid.
  static std::string IdOf(const std::string& uuid) {
    return "\"id\":\"" + std::to_string(std::stoull(uuid.substr(uuid.size() - 12))) + "\"";
  }

  char* eventText_ = nullptr;
  std::size_t eventSize_ = 0;
  std::FILE* events_;
  boost::asio::io_context io_;
  sim::EventLog log_;
  sim::Faults faults_;
  sim::Context context_;
  std::unique_ptr<sim::ExchangeApi> api_;
  // Serves the stand-in on its own thread; between two calls of the client the test thread has
  // the venue to itself.
  std::unique_ptr<sim::HttpServer> server_;
  std::thread thread_;
  std::string key_;
  std::string secret_;
};

TEST_F(BittrexApiTest, PointsTheBotAtItselfWithItsDemoCredentials) {
  EXPECT_EQ(api_->Name(), "Bittrex");
  const auto exports = api_->Exports("http://127.0.0.1:9");
  ASSERT_THAT(exports, SizeIs(1));
  EXPECT_EQ(exports[0].first, bittrex::kRestEndpoint.variable);
  EXPECT_EQ(exports[0].second, "http://127.0.0.1:9/api/v1.1");
  const auto credentials = api_->Credentials();
  ASSERT_THAT(credentials, SizeIs(2));
  EXPECT_EQ(credentials[0].first, "API key");
  EXPECT_EQ(credentials[1].first, "API secret");
}

TEST_F(BittrexApiTest, AnswersEveryPublicCallTheBotMakes) {
  auto client = Client("", "");
  auto markets = client->GetMarkets();
  ASSERT_TRUE(markets) << markets.error().message;
  std::vector<std::string> names;
  for (const auto& m : *markets) names.push_back(m.MarketName);
  EXPECT_THAT(names, testing::ElementsAre("USD-BTC", "USDT-BTC", "BTC-LTC", "BTC-ETH"));
  EXPECT_EQ((*markets)[2].MarketCurrency, "LTC");
  EXPECT_EQ((*markets)[2].BaseCurrency, "BTC");

  // The client upper-cases the market of the public requests.
  auto ticker = client->GetTicker("usd-btc");
  ASSERT_TRUE(ticker) << ticker.error().message;
  EXPECT_NEAR(ticker->Last, 43000, 430);
  EXPECT_LE(ticker->Bid, ticker->Last);
  EXPECT_GE(ticker->Ask, ticker->Last);

  auto summary = client->GetMarketSummary("BTC-LTC");
  ASSERT_TRUE(summary) << summary.error().message;
  ASSERT_THAT(*summary, SizeIs(1));
  EXPECT_EQ((*summary)[0].MarketName, "BTC-LTC");
  EXPECT_GE((*summary)[0].High, 0.0125);

  for (const char* type : {"buy", "sell"}) {
    auto book = client->GetOrderBook("BTC-ETH", type, 10000);
    ASSERT_TRUE(book) << book.error().message;
    ASSERT_THAT(*book, SizeIs(testing::Gt(5u)));
    for (const auto& entry : *book) {
      EXPECT_GT(entry.Quantity, 0);
      if (std::string(type) == "buy") {
        EXPECT_LE(entry.Rate, 0.052);
      } else {
        EXPECT_GE(entry.Rate, 0.052);
      }
    }
  }
  auto unknown = client->GetTicker("BTC-XXX");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().refused);
  EXPECT_EQ(unknown.error().message, "INVALID_MARKET");
}

TEST_F(BittrexApiTest, PlacesListsLooksUpAndCancelsOrders) {
  auto client = Client();
  auto uuid = client->BuyLimit("BTC-LTC", 1.5, 0.0123);
  ASSERT_TRUE(uuid) << uuid.error().message;

  auto open = client->GetOpenOrders();
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_THAT(*open, SizeIs(1));
  const bittrex::BittrexOrder& listed = (*open)[0];
  EXPECT_EQ(listed.OrderUuid, *uuid);
  EXPECT_EQ(listed.Exchange, "BTC-LTC");
  EXPECT_EQ(listed.OrderType, "LIMIT_BUY");
  EXPECT_DOUBLE_EQ(listed.Limit, 0.0123);
  EXPECT_DOUBLE_EQ(listed.Quantity, 1.5);
  EXPECT_DOUBLE_EQ(listed.QuantityRemaining, 1.5);

  auto detail = client->GetOrder(*uuid);
  ASSERT_TRUE(detail) << detail.error().message;
  EXPECT_EQ(detail->OrderUuid, *uuid);
  EXPECT_EQ(detail->Type, "LIMIT_BUY");
  EXPECT_TRUE(detail->IsOpen);
  EXPECT_EQ(detail->Closed, "");
  EXPECT_TRUE(bittrex::ParseTime(detail->Opened)) << detail->Opened;
  // A buy holds its price and the commission on it.
  EXPECT_NEAR(Venue().BalanceOf("BTC").held, 1.5 * 0.0123 * 1.0025, 1e-9);

  ASSERT_TRUE(client->Cancel(*uuid));
  open = client->GetOpenOrders();
  ASSERT_TRUE(open);
  EXPECT_THAT(*open, IsEmpty());
  detail = client->GetOrder(*uuid);
  ASSERT_TRUE(detail);
  EXPECT_FALSE(detail->IsOpen);
  EXPECT_TRUE(detail->CancelInitiated);
  EXPECT_TRUE(bittrex::ParseTime(detail->Closed)) << detail->Closed;
  // An order cancelled before it traded is not in the history.
  auto history = client->GetOrderHistory();
  ASSERT_TRUE(history);
  EXPECT_THAT(*history, IsEmpty());
  EXPECT_DOUBLE_EQ(Venue().BalanceOf("BTC").held, 0);

  auto again = client->Cancel(*uuid);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "ORDER_NOT_OPEN");

  const auto events = Events();
  EXPECT_THAT(events, Contains(AllOf(HasSubstr(R"("event":"placed")"), HasSubstr(IdOf(*uuid)))));
  EXPECT_THAT(events, Contains(AllOf(HasSubstr(R"("event":"cancelled")"), HasSubstr(IdOf(*uuid)))));
  EXPECT_THAT(events, Contains(AllOf(HasSubstr(R"("event":"refused")"),
                                     HasSubstr(R"("reason":"ORDER_NOT_OPEN")"))));
}

TEST_F(BittrexApiTest, RefusesWhatBittrexRefuses) {
  testsupport::TestClock frozen;
  struct Case {
    const char* name;
    std::function<net::Status()> call;
    const char* message;
    const char* event;
  };
  auto client = Client();
  auto wrongSecret = Client(key_, "not-the-secret");
  auto wrongKey = Client("not-the-key", secret_);
  // Two clients on a clock that stands still send the same nonce.
  auto first = Client(frozen);
  auto second = Client(frozen);
  const std::string unknownUuid = "0cb4c4e4-bdc7-4e13-8c13-000000000001";
  auto status = [](auto result) -> net::Status {
    if (!result) return net::Fail(result.error());
    return {};
  };
  const Case cases[] = {
      {"wrong signature", [&] { return status(wrongSecret->GetOpenOrders()); }, "INVALID_SIGNATURE",
       "rejected"},
      {"unknown key", [&] { return status(wrongKey->GetOrderHistory()); }, "APIKEY_INVALID",
       "rejected"},
      {"first use of a nonce", [&] { return status(first->GetOpenOrders()); }, nullptr, nullptr},
      {"reused nonce", [&] { return status(second->GetOpenOrders()); }, "NONCE_USED", "rejected"},
      {"insufficient funds", [&] { return status(client->BuyLimit("USD-BTC", 100, 43000)); },
       "INSUFFICIENT_FUNDS", "refused"},
      {"more than is held", [&] { return status(client->SellLimit("BTC-ETH", 201, 0.06)); },
       "INSUFFICIENT_FUNDS", "refused"},
      {"below the minimum", [&] { return status(client->BuyLimit("BTC-LTC", 0.001, 0.9)); },
       "MIN_TRADE_REQUIREMENT_NOT_MET", "refused"},
      {"worth less than 50k satoshis",
       [&] { return status(client->BuyLimit("BTC-LTC", 0.02, 0.012)); },
       "DUST_TRADE_DISALLOWED_MIN_VALUE_50K_SAT", "refused"},
      {"unknown market", [&] { return status(client->BuyLimit("BTC-XXX", 1, 0.1)); },
       "INVALID_MARKET", "refused"},
      {"unknown order", [&] { return client->Cancel(unknownUuid); }, "INVALID_ORDER", "refused"},
      {"no uuid", [&] { return client->Cancel("nope"); }, "UUID_INVALID", "refused"},
      {"unknown order looked up", [&] { return status(client->GetOrder(unknownUuid)); },
       "INVALID_ORDER", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Events().size();
    const net::Status result = c.call();
    if (c.message == nullptr) {
      EXPECT_TRUE(result) << result.error().message;
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().refused);
    EXPECT_EQ(result.error().message, c.message);
    const auto events = Events();
    if (c.event != nullptr) {
      ASSERT_THAT(events, SizeIs(before + 1));
      EXPECT_THAT(events.back(), HasSubstr(std::string(R"("event":")") + c.event + "\""));
      EXPECT_THAT(events.back(), HasSubstr(c.message));
    }
  }
  EXPECT_THAT(Venue().Orders(), IsEmpty());
}

TEST_F(BittrexApiTest, AnswersBadRequestsInItsOwnWays) {
  struct Case {
    const char* method;
    const char* target;
    unsigned status;
    const char* message;  // of the envelope; none for the web server's pages
  };
  const Case cases[] = {
      {"GET", "/api/v1.1/public/getnothing", 404, nullptr},
      {"GET", "/api/v2.0/public/getmarkets", 404, nullptr},
      {"GET", "/", 404, nullptr},
      {"POST", "/api/v1.1/public/getmarkets", 405, nullptr},
      {"GET", "/api/v1.1/public/getticker", 200, "MARKET_NOT_PROVIDED"},
      {"GET", "/api/v1.1/public/getorderbook?market=BTC-LTC&type=asks", 200, "TYPE_INVALID"},
      {"GET", "/api/v1.1/market/getopenorders?nonce=1", 200, "APIKEY_NOT_PROVIDED"},
      {"GET", "/api/v1.1/market/getopenorders?apikey=k&nonce=1", 200, "APISIGN_NOT_PROVIDED"},
      {"GET", "/api/v1.1/public/getticker?market=%ZZ", 200, "INVALID_MARKET"},
      {"GET", "/api/v1.1/public/getticker?%%%&&==&market", 200, "MARKET_NOT_PROVIDED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const sim::Response response = Raw(c.method, c.target);
    EXPECT_EQ(response.status, c.status);
    if (c.message != nullptr) {
      EXPECT_THAT(response.body, HasSubstr(R"("success":false)"));
      EXPECT_THAT(response.body, HasSubstr(std::string(R"("message":")") + c.message + "\""));
    }
  }
  EXPECT_THAT(Events(), Contains(AllOf(HasSubstr(R"("event":"rejected")"),
                                       HasSubstr("/api/v1.1/public/getnothing"))));
  // Well-formed requests still work afterwards.
  EXPECT_TRUE(Client("", "")->GetMarkets());
}

TEST_F(BittrexApiTest, ABuyFilledInPartsIsAnsweredWithOneSell) {
  auto client = Client();
  model::Services services;
  services.endpoints.Set(bittrex::kRestEndpoint, BaseUrl());
  model::Bittrex adapter(
      model::ExchangeInfo{"Bittrex", "https://bittrex.com", {BaseUrl(), ""}, {}, "USA"}, services);
  model::BittrexSellPart part(adapter, services);
  part.SetCredentials({key_, secret_});
  ASSERT_TRUE(part.FetchOpen());
  ASSERT_TRUE(part.FetchFills());

  auto uuid = client->BuyLimit("BTC-LTC", 2, 0.012);
  ASSERT_TRUE(uuid) << uuid.error().message;
  const auto now = std::chrono::system_clock::now();
  Venue().SetPrice("LTC-BTC", 0.0119, now);

  // The first part: still open, with less remaining; nothing in the history yet.
  auto open = client->GetOpenOrders();
  ASSERT_TRUE(open);
  ASSERT_THAT(*open, SizeIs(1));
  EXPECT_GT((*open)[0].QuantityRemaining, 0);
  EXPECT_LT((*open)[0].QuantityRemaining, 2);
  EXPECT_DOUBLE_EQ((*open)[0].PricePerUnit, 0.012);
  auto fills = part.FetchFills();
  ASSERT_TRUE(fills);
  EXPECT_THAT(*fills, IsEmpty());

  // The rest fills at the next step: the order leaves the open list for the history.
  Venue().Step(now + std::chrono::seconds(1));
  auto gone = part.FetchOpen();
  ASSERT_TRUE(gone);
  EXPECT_THAT(*gone, IsEmpty());
  fills = part.FetchFills();
  ASSERT_TRUE(fills);
  ASSERT_THAT(*fills, SizeIs(1));
  const model::PolledFill& fill = (*fills)[0];
  EXPECT_EQ(fill.orderId, *uuid);
  EXPECT_EQ(fill.side, model::OrderSide::Buy);
  EXPECT_EQ(fill.market, "BTC-LTC");
  EXPECT_DOUBLE_EQ(fill.amount, 2);
  EXPECT_DOUBLE_EQ(fill.price, 0.012);
  auto detail = client->GetOrder(*uuid);
  ASSERT_TRUE(detail);
  EXPECT_FALSE(detail->IsOpen);
  EXPECT_DOUBLE_EQ(detail->QuantityRemaining, 0);
  EXPECT_TRUE(bittrex::ParseTime(detail->Closed)) << detail->Closed;
  EXPECT_NEAR(Venue().BalanceOf("LTC").available, 1002, 1e-9);

  auto sell = part.PlaceSell("BTC-LTC", fill.amount, 0.0126);
  ASSERT_TRUE(sell) << sell.error().message;
  open = client->GetOpenOrders();
  ASSERT_TRUE(open);
  ASSERT_THAT(*open, SizeIs(1));
  EXPECT_EQ((*open)[0].OrderUuid, *sell);
  EXPECT_EQ((*open)[0].OrderType, "LIMIT_SELL");
  EXPECT_DOUBLE_EQ((*open)[0].Quantity, 2);

  const auto events = Events();
  EXPECT_THAT(events, Contains(AllOf(HasSubstr(R"("event":"fill")"), HasSubstr(IdOf(*uuid)),
                                     HasSubstr(R"("filled":"part")"))));
  EXPECT_THAT(events, Contains(AllOf(HasSubstr(R"("event":"fill")"), HasSubstr(IdOf(*uuid)),
                                     HasSubstr(R"("filled":"all")"))));
}

TEST_F(BittrexApiTest, TheAdapterPlacesALadderAndReadsItsOrdersBack) {
  model::Services services;
  services.endpoints.Set(bittrex::kRestEndpoint, BaseUrl());
  services.prompt = [this](std::string_view name) -> net::Result<std::string> {
    return std::string(name == "API key" ? key_ : secret_);
  };
  model::Bittrex adapter(
      model::ExchangeInfo{"Bittrex", "https://bittrex.com", {BaseUrl(), ""}, {}, "USA"}, services);
  EXPECT_TRUE(adapter.IsMarket("BTC-LTC"));
  EXPECT_FALSE(adapter.IsMarket("btc-ltc"));
  auto client = adapter.GetClient(true);
  ASSERT_TRUE(client) << client.error().message;

  model::Book ladder{{0.0120, 0}, {0.0118, 0}};
  ASSERT_TRUE(adapter.Buy(*client, "BTC-LTC", ladder, 1));
  auto opened = adapter.GetOpened(*client, "BTC-LTC");
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_THAT(*opened, SizeIs(2));
  EXPECT_EQ((*opened)[0].Side, model::OrderSide::Buy);
  EXPECT_DOUBLE_EQ((*opened)[0].Price, 0.0120);
  EXPECT_DOUBLE_EQ((*opened)[0].Size, 1);
  EXPECT_GT((*opened)[0].CreatedAt.time_since_epoch().count(), 0);

  // The next ladder keeps the order at 0.0118, cancels the one at 0.0120 and places 0.0115.
  model::Book next{{0.0118, 0}, {0.0115, 0}};
  ASSERT_TRUE(adapter.Buy(*client, "BTC-LTC", next, 1));
  opened = adapter.GetOpened(*client, "BTC-LTC");
  ASSERT_TRUE(opened);
  std::vector<double> prices;
  for (const auto& o : *opened) prices.push_back(o.Price);
  EXPECT_THAT(prices, testing::ElementsAre(0.0118, 0.0115));

  Venue().SetPrice("LTC-BTC", 0.0117, std::chrono::system_clock::now());
  Venue().Step(std::chrono::system_clock::now() + std::chrono::seconds(1));
  auto closed = adapter.GetClosed(*client, "BTC-LTC");
  ASSERT_TRUE(closed) << closed.error().message;
  ASSERT_THAT(*closed, SizeIs(1));
  EXPECT_DOUBLE_EQ((*closed)[0].Price, 0.0118);
  EXPECT_EQ((*closed)[0].Side, model::OrderSide::Buy);

  auto placed = adapter.Order(*client, model::Order{model::OrderSide::Sell, "BTC-LTC", 1, 0.0124});
  ASSERT_TRUE(placed) << placed.error().message;
  EXPECT_THAT(*placed, AllOf(HasSubstr(R"("Type":"LIMIT_SELL")"), HasSubstr(R"("IsOpen":true)")));
}

}  // namespace
