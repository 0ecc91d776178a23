// The ten requests of the Bittrex client against the fake Bittrex over a real socket, which checks
// the query, the key, the nonce and the signature of every request.
#include "bittrex/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_bittrex.h"
#include "support/test_clock.h"

namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeBittrex;

constexpr net::Clock::TimePoint kStart = sys_days{2017y / December / 1} + 15h;

class BittrexClientTest : public ::testing::Test {
 protected:
  BittrexClientTest() { clock_.StepOnEveryRead(milliseconds{1}); }
  void TearDown() override { EXPECT_THAT(fake_.Problems(), IsEmpty()); }

  // The last request's path and query, as sent.
  std::string LastTarget() const {
    const std::string url = fake_.Calls().back().url;
    return url.substr(fake_.BaseUrl().size());
  }

  testsupport::TestClock clock_{kStart};
  FakeBittrex fake_{{"k3yBx7", "s3cretBx9"}};
  bittrex::BittrexClient client_{fake_.BaseUrl(), "k3yBx7", "s3cretBx9", {}, clock_};
};

TEST_F(BittrexClientTest, PublicRequestsUpperCaseTheMarket) {
  fake_.SetTicker("BTC-LTC", "0.0125", "0.0131");
  auto ticker = client_.GetTicker("btc-ltc");
  ASSERT_TRUE(ticker) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 0.0125);
  EXPECT_EQ(LastTarget(), "/public/getticker?market=BTC-LTC");

  auto summary = client_.GetMarketSummary("btc-ltc");
  ASSERT_TRUE(summary) << summary.error().message;
  ASSERT_EQ(summary->size(), 1u);
  EXPECT_EQ(summary->front().High, 0.0131);
  EXPECT_EQ(LastTarget(), "/public/getmarketsummary?market=BTC-LTC");

  auto markets = client_.GetMarkets();
  ASSERT_TRUE(markets) << markets.error().message;
  ASSERT_EQ(markets->size(), 4u);
  EXPECT_EQ(markets->front().MarketName, "BTC-LTC");
  EXPECT_EQ(markets->front().MarketCurrency, "LTC");
  EXPECT_EQ(markets->front().BaseCurrency, "BTC");
  EXPECT_EQ(LastTarget(), "/public/getmarkets");
}

TEST_F(BittrexClientTest, OrderBookAsksForOneSideWithinTheDepthRange) {
  const struct {
    std::string type;
    int depth;
    std::string target;
  } cases[] = {
      {"sell", 10000, "/public/getorderbook?market=BTC-LTC&type=sell&depth=100"},
      {"buy", 0, "/public/getorderbook?market=BTC-LTC&type=buy&depth=1"},
      {"asks", -3, "/public/getorderbook?market=BTC-LTC&type=buy&depth=1"},
      {"buy", 20, "/public/getorderbook?market=BTC-LTC&type=buy&depth=20"},
  };
  for (const auto& c : cases) {
    auto book = client_.GetOrderBook("btc-ltc", c.type, c.depth);
    ASSERT_TRUE(book) << book.error().message;
    EXPECT_EQ(LastTarget(), c.target);
    ASSERT_EQ(book->size(), 2u);
  }
  auto book = client_.GetOrderBook("BTC-LTC", "buy", 100);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->front().Quantity, 12.37);
  EXPECT_EQ(book->front().Rate, 0.02525);
}

TEST_F(BittrexClientTest, SignedOrderCarriesSortedQueryWithTheClocksNonce) {
  auto uuid = client_.BuyLimit("BTC-LTC", 1, 0.000123456789);
  ASSERT_TRUE(uuid) << uuid.error().message;
  const FakeBittrex::Call call = fake_.Calls().back();
  EXPECT_EQ(LastTarget(),
            "/market/buylimit?apikey=k3yBx7&market=BTC-LTC&nonce=1512140400000000000"
            "&quantity=1.00000000&rate=0.00012346");
  EXPECT_EQ(call.apisign.size(), 128u);
  ASSERT_EQ(fake_.OpenOrders().size(), 1u);
  EXPECT_EQ(fake_.OpenOrders().front().uuid, *uuid);
  // The market of an order goes out as given.
  auto refused = client_.SellLimit("btc-ltc", 0.5, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "INVALID_MARKET");
  EXPECT_EQ(LastTarget(),
            "/market/selllimit?apikey=k3yBx7&market=btc-ltc&nonce=1512140400001000000"
            "&quantity=0.50000000&rate=2.00000000");
}

TEST_F(BittrexClientTest, OrdersGoThroughTheirWholeLife) {
  auto bought = client_.BuyLimit("BTC-LTC", 1.5, 0.0123);
  ASSERT_TRUE(bought) << bought.error().message;
  auto sold = client_.SellLimit("BTC-ETH", 2, 0.05);
  ASSERT_TRUE(sold) << sold.error().message;

  auto open = client_.GetOpenOrders();
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_EQ(open->size(), 2u);
  EXPECT_EQ((*open)[0].OrderUuid, *bought);
  EXPECT_EQ((*open)[0].OrderType, "LIMIT_BUY");
  EXPECT_EQ((*open)[0].Limit, 0.0123);
  EXPECT_EQ((*open)[0].Quantity, 1.5);
  EXPECT_EQ(LastTarget(), "/market/getopenorders?apikey=k3yBx7&nonce=1512140400002000000");

  auto detail = client_.GetOrder(*sold);
  ASSERT_TRUE(detail) << detail.error().message;
  EXPECT_EQ(detail->Type, "LIMIT_SELL");
  EXPECT_EQ(detail->Exchange, "BTC-ETH");
  EXPECT_TRUE(detail->IsOpen);
  EXPECT_EQ(detail->Closed, "");

  ASSERT_TRUE(client_.Cancel(*sold));
  EXPECT_EQ(LastTarget(), "/market/cancel?apikey=k3yBx7&nonce=1512140400004000000&uuid=" + *sold);
  ASSERT_TRUE(fake_.Fill(*bought));
  auto history = client_.GetOrderHistory();
  ASSERT_TRUE(history) << history.error().message;
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ(history->front().OrderUuid, *bought);
  EXPECT_EQ(history->front().QuantityRemaining, 0);
  auto left = client_.GetOpenOrders();
  ASSERT_TRUE(left);
  EXPECT_THAT(*left, IsEmpty());
  EXPECT_THAT(
      fake_.Paths(),
      ElementsAre("market/buylimit", "market/selllimit", "market/getopenorders", "account/getorder",
                  "market/cancel", "account/getorderhistory", "market/getopenorders"));
}

// Each of the ten requests, made once.
const std::vector<std::pair<std::string, std::function<net::Status(bittrex::BittrexClient&)>>>&
TenRequests() {
  const auto status = [](auto result) -> net::Status {
    if (!result) return net::Fail(result.error());
    return {};
  };
  static const std::vector<
      std::pair<std::string, std::function<net::Status(bittrex::BittrexClient&)>>>
      requests{
          {"public/getmarkets", [=](auto& c) { return status(c.GetMarkets()); }},
          {"public/getticker", [=](auto& c) { return status(c.GetTicker("BTC-LTC")); }},
          {"public/getmarketsummary",
           [=](auto& c) { return status(c.GetMarketSummary("BTC-LTC")); }},
          {"public/getorderbook",
           [=](auto& c) { return status(c.GetOrderBook("BTC-LTC", "buy", 10)); }},
          {"market/buylimit", [=](auto& c) { return status(c.BuyLimit("BTC-LTC", 1, 0.01)); }},
          {"market/selllimit", [=](auto& c) { return status(c.SellLimit("BTC-LTC", 1, 0.01)); }},
          {"market/cancel", [](auto& c) { return c.Cancel("x"); }},
          {"market/getopenorders", [=](auto& c) { return status(c.GetOpenOrders()); }},
          {"account/getorderhistory", [=](auto& c) { return status(c.GetOrderHistory()); }},
          {"account/getorder", [=](auto& c) { return status(c.GetOrder("x")); }},
      };
  return requests;
}

TEST_F(BittrexClientTest, AnyRefusalFailsWithItsMessage) {
  for (const auto& [path, request] : TenRequests()) {
    fake_.OverrideOnce(path, FakeBittrex::Refusal("APIKEY_NOT_PERMITTED"));
    const net::Status status = request(client_);
    ASSERT_FALSE(status) << path;
    EXPECT_EQ(status.error().message, "APIKEY_NOT_PERMITTED") << path;
    EXPECT_TRUE(status.error().refused) << path;
  }
}

TEST_F(BittrexClientTest, AnyOtherStatusFailsWithItsCodeAndReason) {
  for (const auto& [path, request] : TenRequests()) {
    fake_.OverrideOnce(
        path, FakeBittrex::Raw(R"({"success": true, "message": "", "result": null})", 503));
    const net::Status status = request(client_);
    ASSERT_FALSE(status) << path;
    EXPECT_EQ(status.error().message, "503 Service Unavailable") << path;
    EXPECT_FALSE(status.error().refused) << path;
  }
}

TEST_F(BittrexClientTest, PublicClientMakesNoSignedRequest) {
  bittrex::BittrexClient anonymous(fake_.BaseUrl(), "", "", {}, clock_);
  std::size_t sent = 0;
  for (const auto& [path, request] : TenRequests()) {
    const net::Status status = request(anonymous);
    if (path.starts_with("public/")) {
      EXPECT_TRUE(status) << path << ": " << status.error().message;
      ++sent;
    } else {
      ASSERT_FALSE(status) << path;
      EXPECT_EQ(status.error().message,
                "You need to set API Key and API Secret to call this method");
    }
    EXPECT_EQ(fake_.Calls().size(), sent) << path;
  }
}

TEST_F(BittrexClientTest, LateReplyIsATimeout) {
  net::HttpOptions options;
  options.requestTimeout = milliseconds{300};
  bittrex::BittrexClient impatient(fake_.BaseUrl(), "k3yBx7", "s3cretBx9", options, clock_);
  fake_.Override("market/getopenorders", testsupport::FakeResponse::Silence());
  auto open = impatient.GetOpenOrders();
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().message, "timeout on reading data from Bittrex API");
  EXPECT_FALSE(open.error().refused);
}

TEST_F(BittrexClientTest, SecretsNeverShowInErrors) {
  // A server that echoes the request back in an error page.
  fake_.Override("market/getopenorders",
                 FakeBittrex::Raw("<html>" + fake_.BaseUrl() + " k3yBx7 s3cretBx9</html>"));
  auto open = client_.GetOpenOrders();
  ASSERT_FALSE(open);
  EXPECT_THAT(open.error().message, ::testing::Not(::testing::HasSubstr("s3cretBx9")));
  EXPECT_THAT(open.error().message, ::testing::Not(::testing::HasSubstr("k3yBx7")));
}

}  // namespace
