// The Bitstamp stand-in speaking today's protocol, against the bot's client of today's protocol
// over a real socket: every call is answered in today's shapes and signed back, and requests
// without the X-Auth headers, wrongly signed, or public data asked by POST are refused as
// Bitstamp refuses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <string>
#include <thread>

#include "bitstamp/current_client.h"
#include "net/http.h"
#include "sim/bitstamp/api.h"
#include "sim/http_server.h"
#include "sim/venue_log.h"

namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

class BitstampCurrentApiTest : public ::testing::Test {
 protected:
  BitstampCurrentApiTest()
      : events_(std::tmpfile()),
        log_(events_),
        context_{io_, log_, faults_, sim::VenueOptions{1, 0, 0.0025, 2},
                 sim::RequestLimit{}, net::ApiGeneration::current},
        api_(context_),
        server_(
            io_, [this](const sim::Request& request) { return api_.Handle(request); },
            sim::HttpServerOptions{"Bitstamp", {}, &log_}) {
    sim::LogVenueEvents(api_.GetVenue(), log_);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~BitstampCurrentApiTest() override {
    io_.stop();
    thread_.join();
    std::fclose(events_);
  }

  std::string BaseUrl() const { return api_.Exports(server_.BaseUrl()).at(0).second; }

  bitstamp::CurrentClient Client(std::string secret = sim::BitstampApi::DemoKeys().secret) {
    return bitstamp::CurrentClient(BaseUrl(), sim::BitstampApi::DemoKeys().key, std::move(secret));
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

TEST_F(BitstampCurrentApiTest, AsksForKeyAndSecretOnly) {
  const auto credentials = api_.Credentials();
  ASSERT_THAT(credentials, SizeIs(2));
  EXPECT_EQ(credentials[0].first, "API key");
  EXPECT_EQ(credentials[1].first, "API secret");
}

TEST_F(BitstampCurrentApiTest, AnswersEveryCallOfTheBotInTodaysShapes) {
  auto client = Client();
  const auto ticker = client.Ticker("btceur");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_GT(ticker->Last, 0);
  const auto bids = client.OrderBookSide("btceur", bitstamp::BookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_FALSE(bids->empty());
  const double price = (*bids)[bids->size() - 1].Price();
  const auto placed = client.BuyLimitOrder("btceur", 0.01, price);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->Market, "BTC/EUR");
  const auto all = client.GetOpenOrders();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_THAT(*all, SizeIs(1));
  EXPECT_EQ((*all)[0].Id, placed->Id);
  EXPECT_EQ((*all)[0].AmountAtCreate, 0.01);
  EXPECT_EQ((*all)[0].CurrencyPair, "BTC/EUR");
  const auto one = client.GetOpenOrdersEx("btceur");
  ASSERT_TRUE(one.has_value()) << one.error().message;
  ASSERT_THAT(*one, SizeIs(1));
  EXPECT_EQ((*one)[0].CurrencyPair, "");
  EXPECT_EQ((*one)[0].Market, "BTC/EUR");
  EXPECT_TRUE(client.GetUserTransactionsEx("btceur").has_value());
  const auto cancelled = client.CancelOrder(placed->Id);
  EXPECT_TRUE(cancelled.has_value()) << cancelled.error().message;
  const auto none = client.GetOpenOrders();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST_F(BitstampCurrentApiTest, RefusesWhatBitstampRefuses) {
  // Signed with another secret: the stand-in refuses before it signs anything back.
  const auto wrong = Client("another secret").GetOpenOrders();
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "Invalid signature");
  EXPECT_TRUE(wrong.error().refused);
  net::HttpClient http;
  const struct {
    const char* method;
    const char* path;
    unsigned status;
    const char* reason;
  } cases[] = {
      {"POST", "/open_orders/all/", 403, "Missing authentication headers"},
      {"POST", "/ticker/btceur/", 405, "POST method not allowed for this request."},
      {"GET", "/open_orders/all/", 403, "Method not allowed"},
  };
  for (const auto& c : cases) {
    const auto response = http.Send({c.method, BaseUrl() + c.path});
    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_EQ(response->status, c.status) << c.path;
    EXPECT_THAT(response->body, HasSubstr(c.reason)) << c.path;
  }
}

}  // namespace
