// The client speaking today's Coinbase Exchange against the fake in today's mode, over a real
// socket: market data asked for unsigned, orders placed with a client_oid of our own and without
// the members the exchange assigns, found again by that client_oid, listings with the status and
// limit today requires, and the signature over path and query (a table of wrong ones refused).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/client_oid.h"
#include "gdax/make_api.h"
#include "gdax/request.h"
#include "net/http.h"
#include "support/fake_gdax_rest.h"
#include "support/test_clock.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::FakeGdaxRest;
using namespace std::chrono;

// Runs the client against a fake exchange and looks at both ends: what the client returns, and
// what the fake recorded in Calls(), Requests() and Problems(). The fixture switches the fake to
// today's mode, gives it the credentials that Client() uses by default, and lends the same test
// clock to the clients and to the hand-made requests. After a test the fake must have noted no
// problem. The wrong-signing suite is the exception: it builds its own requests and expects one
// problem from each.
constexpr char kSecret[] = "ZGuehKRtywMcnNXlILPhd5Kbu7GccbM9VQPtWiSaYLR=";
constexpr char kKey[] = "a1b2c3d4e5f6a7b8";
constexpr char kPassphrase[] = "p4ssphr4se";

const net::Clock::TimePoint kStart = sys_days{year{2025} / June / 2} + hours{9};

// Leaves ClientOid and the other members at their defaults, so a posted order gets its client_oid
// from PostOrder unless the test sets one.
gdax::GdaxOrder LimitBuy(double size, double price) {
  gdax::GdaxOrder order;
  order.Side = "buy";
  order.ProductId = "BTC-EUR";
  order.Size = size;
  order.Price = price;
  return order;
}

// The constructor runs before each test body, so no request reaches the fake before it speaks
// today's protocol.
class CurrentClientTest : public ::testing::Test {
 protected:
  CurrentClientTest() { fake_.SpeakToday(); }

  // Makes an objection of the fake fail the test even where the client's own result looked right.
  // An order that is merely not found does not count as a problem: the lookup of an unknown
  // client_oid below is refused and still passes this check.
  void TearDown() override { EXPECT_THAT(fake_.Problems(), IsEmpty()); }

  // Each call builds a new client on the same fake and clock. Passing three empty strings gives a
  // client without credentials, enough for market data.
  std::shared_ptr<gdax::GdaxClient> Client(std::string secret = kSecret, std::string key = kKey,
                                           std::string passphrase = kPassphrase) {
    return gdax::MakeClient(net::ApiGeneration::current, fake_.BaseUrl(), std::move(secret),
                            std::move(key), std::move(passphrase), {}, clock_);
  }

  testsupport::TestClock clock_{kStart};
  FakeGdaxRest fake_{{kSecret, kKey, kPassphrase}};
};

// Neither client sends anything. The fake stays in today's mode for both, so the answer of
// Speaks() can only come from the generation given to MakeClient.
TEST_F(CurrentClientTest, TheGenerationPicksTheProtocol) {
  EXPECT_EQ(Client()->Speaks(), gdax::Protocol::current);
  auto old = gdax::MakeClient(net::ApiGeneration::v2018, fake_.BaseUrl(), kSecret, kKey,
                              kPassphrase, {}, clock_);
  EXPECT_EQ(old->Speaks(), gdax::Protocol::v2018);
}

TEST_F(CurrentClientTest, AsksForTheMarketDataUnsigned) {
  auto client = Client("", "", "");
  auto products = client->FetchProducts();
  ASSERT_TRUE(products.has_value()) << products.error().message;
  ASSERT_EQ(products->size(), 2U);
  // Today's list has no least sizes; what it has instead is read.
  EXPECT_EQ((*products)[0].BaseMinSize, "");
  EXPECT_EQ((*products)[0].BaseIncrement, "0.00000001");
  EXPECT_EQ((*products)[0].MinMarketFunds, "10");
  // The step comes as "0.01000000": its padding is no decimal place of the price.
  EXPECT_EQ((*products)[0].QuoteIncrement, "0.01");
  // Must hold although BaseMinSize is empty: an absent size counts as decimal, otherwise today's
  // products would fail this check for a member the list no longer has.
  EXPECT_TRUE((*products)[0].HasDecimalSizes());
  EXPECT_TRUE(client->FetchBook("BTC-EUR", 3).has_value());
  EXPECT_TRUE(client->FetchTicker("BTC-EUR").has_value());
  EXPECT_TRUE(client->FetchStats("BTC-EUR").has_value());
  // A signed request carries its timestamp, so an empty one on each recorded call shows that
  // nothing was signed.
  for (const auto& call : fake_.Calls()) EXPECT_EQ(call.timestamp, "") << call.target;
}

TEST_F(CurrentClientTest, PlacesWithAClientOidAndFindsTheOrderByIt) {
  auto client = Client();
  auto placed = client->PostOrder(LimitBuy(0.5, 6000));
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  // The fake refuses an "id", a "created_at" or a client_oid that is not a version-4 UUID.
  const auto body = fake_.Calls().back().body;
  // The client_oid in the body must be the one in the returned order, since that is how the caller
  // learns what PostOrder generated.
  EXPECT_THAT(body, AllOf(Not(HasSubstr("\"id\"")), Not(HasSubstr("created_at")),
                          HasSubstr("\"client_oid\":\"" + placed->ClientOid + "\"")));
  EXPECT_TRUE(gdax::IsClientOid(placed->ClientOid)) << placed->ClientOid;

  auto found = client->FetchOrderByClientOid(placed->ClientOid);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(found->Id, placed->Id);
  // The prefix "client:" marks what follows as a client_oid and not as the exchange's own order
  // id.
  EXPECT_EQ(fake_.Requests().back(), "GET /orders/client:" + placed->ClientOid);

  // A fresh client_oid belongs to no order. The error must be marked refused, so that a caller can
  // tell "no such order" from a request that failed on its way.
  auto unknown = client->FetchOrderByClientOid(gdax::NewClientOid());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().refused) << unknown.error().message;
}

// A client_oid set beforehand must not be replaced, or a caller that noted it before sending could
// not find its order by it.
TEST_F(CurrentClientTest, AChosenClientOidIsKept) {
  auto order = LimitBuy(0.25, 5000);
  order.ClientOid = gdax::NewClientOid();
  auto placed = Client()->PostOrder(order);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->ClientOid, order.ClientOid);
}

TEST_F(CurrentClientTest, ListingsCarryStatusAndLimitAndAreSignedWithTheirQuery) {
  fake_.AddOrder("BTC-EUR", "buy", "6000.00000000", "0.50000000");
  const std::string done = fake_.AddOrder("BTC-EUR", "buy", "5000.00000000", "0.10000000");
  fake_.Fill(done);
  // One entry a page, though the client asks for 100, forces the pager to follow the cursor: the
  // two orders of the "all" listing need a second request with after=2.
  fake_.SetPageSize(1);
  auto client = Client();
  std::vector<std::string> open;
  for (auto pager = client->PageOrders("open"); pager.More();) {
    auto page = pager.FetchPage();
    // Leaves the test on a failed page, so the loop does not depend on More() turning false after
    // an error.
    ASSERT_TRUE(page.has_value()) << page.error().message;
    for (const auto& order : *page) open.push_back(order.Id);
  }
  EXPECT_EQ(open.size(), 1U);
  int every = 0;
  // An empty status asks for all orders and goes out as status=all. It finds the open order and
  // the filled one, hence 2, where "open" found 1.
  for (auto pager = client->PageOrders(""); pager.More();) {
    auto page = pager.FetchPage();
    ASSERT_TRUE(page.has_value()) << page.error().message;
    every += static_cast<int>(page->size());
  }
  EXPECT_EQ(every, 2);
  int fills = 0;
  for (auto pager = client->PageFills(done, ""); pager.More();) {
    auto page = pager.FetchPage();
    ASSERT_TRUE(page.has_value()) << page.error().message;
    fills += static_cast<int>(page->size());
  }
  EXPECT_EQ(fills, 1);
  // The texts are compared whole, so the order of the query members counts: after, limit, status.
  // The signature covers the same text.
  EXPECT_THAT(fake_.Requests(),
              AllOf(testing::Contains("GET /orders?limit=100&status=open"),
                    testing::Contains("GET /orders?limit=100&status=all"),
                    testing::Contains("GET /orders?after=2&limit=100&status=all"),
                    testing::Contains("GET /fills?order_id=" + done)));
}

// More() is true before the first fetch, so the error surfaces in FetchPage. The failed fetch also
// ends the pager, which lets a loop on More() stop, and the fake sees no request at all.
TEST_F(CurrentClientTest, FillsOfNoOrderAndNoProductAreNotAskedFor) {
  auto pager = Client()->PageFills("", "");
  ASSERT_TRUE(pager.More());
  auto page = pager.FetchPage();
  ASSERT_FALSE(page.has_value());
  EXPECT_FALSE(pager.More());
  EXPECT_THAT(fake_.Requests(), IsEmpty());
}

// Requests signed wrongly in one respect each, sent past the client, are refused with the
// exchange's text.
struct WrongSigning {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores.
  const char* name;
  const char* secret;
  const char* key;
  const char* passphrase;
  bool queryUnsigned;  // signs the path without its query string
  // Looked for twice: in the reply's body and in the problem the fake noted.
  const char* refusal;
};

class WrongSigningTest : public CurrentClientTest,
                         public ::testing::WithParamInterface<WrongSigning> {
 protected:
  // The refusal is the point here: the test checks the fake's problem itself.
  void TearDown() override {}
};

TEST_P(WrongSigningTest, IsRefused) {
  const WrongSigning& wrong = GetParam();
  const std::string target = "/orders?limit=100&status=open";
  const std::string timestamp = gdax::Timestamp(clock_.Now());
  // With queryUnsigned the signature covers "/orders" while the request still goes to
  // "/orders?limit=100&status=open"; the other cases sign the exact target.
  const std::string signedPath = wrong.queryUnsigned ? "/orders" : target;
  auto signature =
      gdax::gdaxGenerateSignature(gdax::SignedText(timestamp, "GET", signedPath, ""), wrong.secret);
  // The other secret is valid Base64 too, so signing succeeds here and the refusal has to come
  // from the fake.
  ASSERT_TRUE(signature.has_value());
  net::HttpClient http;
  net::HttpRequest request{"GET", fake_.BaseUrl() + target};
  // The timestamp sent must be the text that was signed, or the cases with a wrong key or
  // passphrase would carry a bad signature as well.
  request.headers = {{"Accept", "application/json"},
                     {"Content-Type", "application/json"},
                     {"CB-ACCESS-KEY", wrong.key},
                     {"CB-ACCESS-PASSPHRASE", wrong.passphrase},
                     {"CB-ACCESS-TIMESTAMP", timestamp},
                     {"CB-ACCESS-SIGN", *signature}};
  auto response = http.Send(request);
  // A reply with status 400 is still a reply: Send fails only when none arrives, and the status is
  // checked separately.
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->status, 400);
  EXPECT_THAT(response->body, HasSubstr(wrong.refusal));
  EXPECT_THAT(fake_.Problems(), ElementsAre(HasSubstr(wrong.refusal)));
}

// Another Base64 secret than the fake's.
constexpr char kOtherSecret[] = "b3NfESEsk5TdasP2";

// Each row is wrong in one respect and right in the others, so its refusal text points to that
// respect alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongSigningTest,
    ::testing::Values(
        WrongSigning{"OtherSecret", kOtherSecret, kKey, kPassphrase, false, "invalid signature"},
        WrongSigning{"QueryLeftOut", kSecret, kKey, kPassphrase, true, "invalid signature"},
        WrongSigning{"OtherKey", kSecret, "b2c3d4", kPassphrase, false, "invalid API Key"},
        WrongSigning{"EmptyKey", kSecret, "", kPassphrase, false, "invalid API Key"},
        WrongSigning{"OtherPassphrase", kSecret, kKey, "wrong", false, "invalid Passphrase"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
