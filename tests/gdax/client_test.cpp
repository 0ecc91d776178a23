// The client against the fake GDAX over a real socket: each operation's method, path with its
// query, body and signature (checked by the fake), paging with the CB-AFTER cursor, and the
// errors of refused requests, unreadable replies and unusable secrets.
#include "gdax/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/fake_gdax_rest.h"
#include "support/test_clock.h"
#include "support/test_tls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeGdaxRest;
using testsupport::FakeResponse;
using namespace std::chrono;

constexpr char kSecret[] = "ZGlwaGFydmVzdGVyIHRlc3Qgc2VjcmV0LCAzMiBiISE=";
constexpr char kKey[] = "a1b2c3d4e5f6a7b8";
constexpr char kPassphrase[] = "p4ssphr4se";

gdax::GdaxOrder LimitOrder(std::string side, double size, double price) {
  gdax::GdaxOrder order;
  order.Type = "limit";
  order.Side = std::move(side);
  order.ProductId = "BTC-EUR";
  order.Size = size;
  order.Price = price;
  return order;
}

// 1512140400 seconds after 1970.
const net::Clock::TimePoint kStart = sys_days{year{2017} / December / 1} + hours{15};

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() : client_(fake_.BaseUrl(), kSecret, kKey, kPassphrase, {}, clock_) {}

  void TearDown() override { EXPECT_THAT(fake_.Problems(), IsEmpty()); }

  // The ids of every order of every page of PageOrders(status), and the pages' targets.
  std::vector<std::string> WalkOrders(const std::string& status) {
    std::vector<std::string> ids;
    for (auto pager = client_.PageOrders(status); pager.More();) {
      auto page = pager.FetchPage();
      EXPECT_TRUE(page.has_value()) << page.error().message;
      if (!page) break;
      for (const auto& order : *page) ids.push_back(order.Id);
    }
    return ids;
  }

  testsupport::TestClock clock_{kStart};
  FakeGdaxRest fake_{{kSecret, kKey, kPassphrase}};
  gdax::GdaxClient client_;
};

TEST_F(ClientTest, SignsEveryOperationWithTheCbAccessHeaders) {
  const std::string id = fake_.AddOrder("BTC-EUR", "buy", "6000.00000000", "0.50000000");
  ASSERT_TRUE(client_.FetchProducts().has_value());
  ASSERT_TRUE(client_.FetchBook("BTC-EUR", 3).has_value());
  ASSERT_TRUE(client_.FetchTicker("ETH-BTC").has_value());
  ASSERT_TRUE(client_.FetchStats("LTC-EUR").has_value());
  ASSERT_TRUE(client_.FetchOrder(id).has_value());
  ASSERT_TRUE(client_.DeleteOrder(id).has_value());
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /products", "GET /products/BTC-EUR/book?level=3",
                          "GET /products/ETH-BTC/ticker", "GET /products/LTC-EUR/stats",
                          "GET /orders/" + id, "DELETE /orders/" + id));
  for (const auto& call : fake_.Calls()) {
    EXPECT_EQ(call.timestamp, "1512140400") << call.target;
    EXPECT_EQ(call.key, kKey) << call.target;
    EXPECT_EQ(call.body, "") << call.target;
  }
  const auto request = fake_.Server().Requests().at(0);
  EXPECT_EQ(request.Header("CB-ACCESS-PASSPHRASE"), kPassphrase);
  EXPECT_THAT(request.Header("User-Agent"), HasSubstr("dipharvester"));
}

TEST_F(ClientTest, ReadsTheRepliesIntoTheRecords) {
  fake_.SetTicker("BTC-EUR", "6543.21");
  fake_.SetHigh("BTC-EUR", "6999.99000000");
  auto products = client_.FetchProducts();
  ASSERT_TRUE(products.has_value()) << products.error().message;
  ASSERT_EQ(products->size(), 6u);
  EXPECT_EQ((*products)[3].Id, "ETH-BTC");
  EXPECT_EQ((*products)[3].QuoteIncrement, "0.00001");
  auto ticker = client_.FetchTicker("BTC-EUR");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Price, 6543.21);
  auto stats = client_.FetchStats("BTC-EUR");
  ASSERT_TRUE(stats.has_value()) << stats.error().message;
  EXPECT_EQ(stats->High, 6999.99);
  auto book = client_.FetchBook("BTC-EUR", 3);
  ASSERT_TRUE(book.has_value()) << book.error().message;
  EXPECT_EQ(book->Bids.at(0).OrderId, "3b0f1225-7f84-490b-a29f-0faef9de823a");
  EXPECT_EQ(book->Asks.at(0).Size, 5.72036512);
}

TEST_F(ClientTest, PostOrderSendsTheOrderAsSignedJsonOnce) {
  gdax::GdaxOrder order;  // no type: sent as a limit order
  order.Side = "sell";
  order.Size = 0.01;
  order.Price = 812.5;
  order.ProductId = "BTC-EUR";
  auto placed = client_.PostOrder(order);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  const auto call = fake_.Calls().at(0);
  EXPECT_EQ(call.method + " " + call.target, "POST /orders");
  EXPECT_EQ(call.body, R"({"type":"limit","size":"0.01","side":"sell","product_id":"BTC-EUR",)"
                       R"("price":"812.5","id":"","created_at":"0001-01-01T00:00:00Z"})");
  // The signature of this very request, computed with the openssl command line.
  EXPECT_EQ(fake_.Server().Requests().at(0).Header("CB-ACCESS-SIGN"),
            "Rqpf6lCS1K4UTh8CMf/S64FDczHPD5X8eLkhBqE1LEs=");
  EXPECT_EQ(placed->Id, fake_.Orders().at(0).id);
  EXPECT_EQ(placed->Status, "pending");
  EXPECT_EQ(placed->Price, 812.5);
  EXPECT_EQ(placed->Type, "limit");
}

TEST_F(ClientTest, OrderRequestsAreNeverSentTwice) {
  // A kept-alive connection first, which a resent request could ride.
  ASSERT_TRUE(client_.FetchProducts().has_value());
  // The reply to the order is lost: the order stands, so it must not go out again.
  fake_.DropReplyOnce("POST /orders");
  const gdax::GdaxOrder order = LimitOrder("buy", 1, 100);
  EXPECT_FALSE(client_.PostOrder(order).has_value());
  const std::string id = fake_.AddOrder("BTC-EUR", "buy", "100.00000000", "1.00000000");
  fake_.OverrideOnce("/orders/" + id, FakeResponse::Dropped());
  EXPECT_FALSE(client_.DeleteOrder(id).has_value());
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /products", "POST /orders", "DELETE /orders/" + id));
  EXPECT_EQ(fake_.Orders().size(), 2u);
}

TEST_F(ClientTest, PagesFollowTheAfterCursorAndSignTheFullPath) {
  fake_.SetPageSize(2);
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(fake_.AddOrder("BTC-EUR", "buy", std::to_string(100 + i) + ".00", "1.0"));
  }
  fake_.Fill(ids[2]);  // done: not listed among the open orders
  EXPECT_THAT(WalkOrders("open"), ElementsAre(ids[4], ids[3], ids[1], ids[0]));
  // The second page asks for what comes after the first page's CB-AFTER; the walk ends with the
  // empty page after the last.
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /orders?status=open", "GET /orders?after=4&status=open",
                          "GET /orders?after=1&status=open"));
}

TEST_F(ClientTest, PagesOfFillsAskForTheProductOrTheOrder) {
  fake_.SetPageSize(1);
  const std::string btc = fake_.AddOrder("BTC-EUR", "buy", "6000.00", "1.0");
  const std::string eth = fake_.AddOrder("ETH-EUR", "buy", "400.00", "2.0");
  fake_.Fill(btc, "0.4");
  fake_.Fill(eth);
  fake_.Fill(btc);
  std::vector<double> sizes;
  for (auto pager = client_.PageFills("", "BTC-EUR"); pager.More();) {
    auto page = pager.FetchPage();
    ASSERT_TRUE(page.has_value()) << page.error().message;
    for (const auto& fill : *page) sizes.push_back(fill.Size);
  }
  EXPECT_THAT(sizes, ElementsAre(0.6, 0.4));
  auto byOrder = client_.PageFills(eth, "").FetchPage();
  ASSERT_TRUE(byOrder.has_value()) << byOrder.error().message;
  ASSERT_EQ(byOrder->size(), 1u);
  EXPECT_EQ((*byOrder)[0].ProductId, "ETH-EUR");
  EXPECT_THAT(fake_.Requests(),
              ElementsAre("GET /fills?product_id=BTC-EUR", "GET /fills?after=76&product_id=BTC-EUR",
                          "GET /fills?after=74&product_id=BTC-EUR", "GET /fills?order_id=" + eth));
}

TEST_F(ClientTest, AWalkEndsWhenTheServerStopsMovingOrFails) {
  const std::string id = fake_.AddOrder("BTC-EUR", "buy", "100.00", "1.0");
  // No cursor on a page with items: there is nothing to ask for next.
  fake_.OverrideOnce("/orders", FakeResponse::Json(R"([{"id": ")" + id + R"("}])"));
  EXPECT_THAT(WalkOrders("open"), ElementsAre(id));
  // A CB-AFTER that does not move.
  FakeResponse stuck = FakeResponse::Json(R"([{"id": ")" + id + R"("}])");
  stuck.headers = {{"CB-BEFORE", "9"}, {"CB-AFTER", "9"}};
  fake_.Override("/orders", stuck);
  EXPECT_THAT(WalkOrders("open"), ElementsAre(id, id));
  // A failed page ends the walk with its error.
  fake_.Override("/orders", FakeGdaxRest::ErrorReply(500, "Internal server error"));
  auto pager = client_.PageOrders("open");
  auto page = pager.FetchPage();
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error().message, "Internal server error");
  EXPECT_FALSE(pager.More());
}

TEST_F(ClientTest, ErrorRepliesBecomeTheirMessage) {
  const gdax::GdaxOrder order = LimitOrder("buy", 1, 100);
  fake_.OverrideOnce("/orders", FakeGdaxRest::ErrorReply(400, "Insufficient funds"));
  auto refused = client_.PostOrder(order);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Insufficient funds");
  EXPECT_TRUE(refused.error().refused);
  // Not found, from the exchange's own rules.
  auto missing = client_.FetchOrder("d0c5340b-6d6c-49d9-b567-000000000999");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "NotFound");
  // A 5xx is no refusal: the order may have been placed.
  fake_.OverrideOnce("/orders", FakeGdaxRest::ErrorReply(503, "Service Unavailable"));
  auto unknown = client_.PostOrder(order);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_FALSE(unknown.error().refused);
  // Any status but 200 fails, and a body that is no JSON fails cleanly.
  fake_.OverrideOnce("/products", FakeResponse::Json(R"({"message": "Created"})", 201));
  EXPECT_EQ(client_.FetchProducts().error().message, "Created");
  fake_.OverrideOnce("/products", FakeResponse{502, {}, "<html>Bad Gateway</html>"});
  auto page = client_.FetchProducts();
  ASSERT_FALSE(page.has_value());
  EXPECT_THAT(page.error().message, HasSubstr("Bad Gateway"));
  EXPECT_EQ(page.error().message.find('\n'), std::string::npos);
}

TEST_F(ClientTest, ErrorsNeverShowTheCredentials) {
  // A server that echoes the request's headers back in its message.
  fake_.OverrideOnce("/products",
                     FakeGdaxRest::ErrorReply(
                         400, std::string("bad key ") + kKey + " and passphrase " + kPassphrase));
  auto products = client_.FetchProducts();
  ASSERT_FALSE(products.has_value());
  EXPECT_EQ(products.error().message, "bad key [redacted] and passphrase [redacted]");
}

TEST(GdaxClient, ASecretThatIsNotBase64SendsNothingAndIsNotShown) {
  testsupport::TestClock clock(kStart);
  FakeGdaxRest fake({kSecret, kKey, kPassphrase});
  gdax::GdaxClient client(fake.BaseUrl(), "not*base64!", kKey, kPassphrase, {}, clock);
  auto products = client.FetchProducts();
  ASSERT_FALSE(products.has_value());
  EXPECT_EQ(products.error().message, gdax::kBadSecret);
  EXPECT_THAT(products.error().message, Not(HasSubstr("not*base64!")));
  EXPECT_FALSE(client.DeleteOrder("").has_value());  // nor does an order without id
  EXPECT_THAT(fake.Calls(), IsEmpty());
}

TEST(GdaxClient, APublicClientSignsWithEmptyCredentials) {
  testsupport::TestClock clock(kStart);
  FakeGdaxRest fake({kSecret, kKey, kPassphrase});  // takes empty ones for market data only
  gdax::GdaxClient client(fake.BaseUrl(), "", "", "", {}, clock);
  ASSERT_TRUE(client.FetchTicker("BTC-EUR").has_value());
  const auto request = fake.Server().Requests().at(0);
  EXPECT_EQ(request.Header("CB-ACCESS-KEY"), "");
  EXPECT_EQ(request.Header("CB-ACCESS-PASSPHRASE"), "");
  EXPECT_EQ(request.Header("CB-ACCESS-SIGN"),
            gdax::gdaxGenerateSignature("1512140400GET/products/BTC-EUR/ticker", "").value());
  EXPECT_FALSE(client.PageOrders("open").FetchPage().has_value());
  EXPECT_THAT(fake.Problems(), ElementsAre("GET /orders?status=open: invalid API Key"));
}

TEST(GdaxClient, TalksToAVerifiedTlsServer) {
  const auto& pki = testsupport::TestCertificates();
  testsupport::TestClock clock(kStart);
  FakeGdaxRest fake({kSecret, kKey, kPassphrase}, pki.server);
  gdax::GdaxClient client(fake.BaseUrl(), kSecret, kKey, kPassphrase, {.caFile = pki.caFile},
                          clock);
  auto products = client.FetchProducts();
  ASSERT_TRUE(products.has_value()) << products.error().message;
  EXPECT_EQ(products->at(0).Id, "BTC-EUR");
  EXPECT_THAT(fake.Problems(), IsEmpty());
}

}  // namespace
