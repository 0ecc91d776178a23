// The GDAX stand-in speaking today's Coinbase Exchange, against the bot's client of today over a
// real socket: the client's every call is answered in today's shapes (the client_oid echoed and
// found again, the listings with the status and limit today requires), and a table of requests
// each generation refuses, with the status each answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "gdax/client.h"
#include "gdax/make_api.h"
#include "net/http.h"
#include "sim/gdax/wire.h"
#include "sim/gdax_sim_rig.h"
#include "support/test_clock.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr auto kToday = net::ApiGeneration::current;

// Whole seconds since the epoch as text, so 1500000000.9 becomes "1500000000". The hand-built
// requests put this same string in the header and in the signed text; if the two differed, the
// signature would not match.
std::string Seconds(std::chrono::system_clock::time_point at) {
  return std::to_string(std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count());
}

// Leaves ClientOid empty. An order posted this way still comes back with one, and a test that
// wants its own sets it afterwards.
gdax::GdaxOrder Limit(const std::string& side, double size, double price) {
  gdax::GdaxOrder order;
  order.Side = side;
  order.Size = size;
  order.Price = price;
  order.ProductId = "BTC-EUR";
  return order;
}

class GdaxCurrentApiTest : public ::testing::Test {
 protected:
  // MakeClient picks the client by generation and hands it back as a shared pointer, so the tests
  // call it with an arrow.
  std::shared_ptr<gdax::GdaxClient> Client() {
    const auto& demo = rig.Demo();
    return gdax::MakeClient(kToday, rig.RestUrl(), demo.secret, demo.key, demo.passphrase, {},
                            clock);
  }

  double Price() {
    return rig.On([&] { return rig.Venue().TickerOf("BTC-EUR").last; });
  }

  simtest::GdaxSimRig rig{0, kToday};
  // Stands still from the moment the fixture is built, in whole seconds as the signature needs.
  testsupport::TestClock clock{
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
};

TEST_F(GdaxCurrentApiTest, AnswersEveryCallOfTodaysClient) {
  auto client = Client();
  // No credentials: products, ticker and book side must be answered without an account.
  auto anyone = gdax::MakeClient(kToday, rig.RestUrl(), "", "", "", {}, clock);
  auto products = anyone->FetchProducts();
  ASSERT_TRUE(products.has_value()) << products.error().message;
  for (const auto& product : *products) {
    // The size limits were dropped in 2022; the least order value stands in their place.
    EXPECT_EQ(product.BaseMinSize, "") << product.Id;
    EXPECT_EQ(product.BaseMaxSize, "") << product.Id;
    EXPECT_FALSE(product.MinMarketFunds.empty()) << product.Id;
    // Pairs quoted in BTC are priced in steps with five decimals, all others in steps with two.
    EXPECT_EQ(gdax::IncrementPrecision(product.QuoteIncrement),
              product.QuoteCurrency == "BTC" ? 5 : 2)
        << product.Id << " " << product.QuoteIncrement;
  }
  ASSERT_TRUE(anyone->FetchTicker("BTC-EUR").has_value());
  ASSERT_TRUE(anyone->FetchBookSide("BTC-EUR", 3, gdax::GdaxBookSide::Bids).has_value());

  // Ten percent under the market and a whole number, so the order rests and its price fits the
  // 0.01 step.
  const double price = std::floor(Price() * 0.9);
  auto placed = client->PostOrder(Limit("buy", 0.5, price));
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->Status, "pending");
  // Stops the test here if it is empty, since the lookups that follow are made with it.
  ASSERT_FALSE(placed->ClientOid.empty());
  // Finds the order without its Id, which is what a caller has left when it knows only the
  // client_oid.
  auto byOid = client->FetchOrderByClientOid(placed->ClientOid);
  ASSERT_TRUE(byOid.has_value()) << byOid.error().message;
  EXPECT_EQ(byOid->Id, placed->Id);
  EXPECT_EQ(byOid->ClientOid, placed->ClientOid);
  EXPECT_EQ(byOid->Status, "open");

  std::vector<gdax::GdaxOrder> open;
  for (auto pager = client->PageOrders("open"); pager.More();) {
    auto page = pager.FetchPage();
    ASSERT_TRUE(page.has_value()) << page.error().message;
    open.insert(open.end(), page->begin(), page->end());
  }
  ASSERT_THAT(open, SizeIs(1));
  EXPECT_EQ(open[0].ClientOid, placed->ClientOid);

  // The price falls through the buy, which fills in two parts.
  rig.On([&] {
    // Read once so that the step comes exactly one second after the price change. SetPrice fills
    // the first part and Step the second, which gives the two fills counted below.
    const auto now = std::chrono::system_clock::now();
    rig.Venue().SetPrice("BTC-EUR", price - 10, now);
    rig.Venue().Step(now + std::chrono::seconds(1));
  });
  // Asks for the same two fills first by order and then by product. Just one order has traded, so
  // both filters must give the same page.
  for (const auto& [order, product] :
       std::vector<std::pair<std::string, std::string>>{{placed->Id, ""}, {"", "BTC-EUR"}}) {
    auto pager = client->PageFills(order, product);
    auto fills = pager.FetchPage();
    ASSERT_TRUE(fills.has_value()) << fills.error().message;
    ASSERT_THAT(*fills, SizeIs(2));
    EXPECT_EQ((*fills)[0].OrderId, placed->Id);
    EXPECT_GT((*fills)[0].TradeId, (*fills)[1].TradeId);  // newest first
    // The cursors are the trade ids at the ends of the page, as text. With fills 8 and 7, Before
    // is "8" and After is "7", so the next older page goes on from 7.
    EXPECT_EQ(pager.Before(), std::to_string((*fills)[0].TradeId));
    EXPECT_EQ(pager.After(), std::to_string((*fills)[1].TradeId));
  }
  auto done = client->FetchOrderByClientOid(placed->ClientOid);
  ASSERT_TRUE(done.has_value()) << done.error().message;
  EXPECT_EQ(done->Status, "done");
  // The whole size is reported as filled although it came in two parts.
  EXPECT_EQ(done->FilledSize, 0.5);

  // A buy cancelled before anything of it filled is forgotten, by its client_oid too.
  auto other = client->PostOrder(Limit("buy", 0.1, std::floor(price * 0.9)));
  // This buy is well below the lowered market and cannot trade before it is cancelled: with price
  // 13500 the market stands at 13490 and the buy at 12150.
  ASSERT_TRUE(other.has_value()) << other.error().message;
  ASSERT_TRUE(client->DeleteOrder(other->Id).has_value());
  auto gone = client->FetchOrderByClientOid(other->ClientOid);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message, "NotFound");
}

TEST_F(GdaxCurrentApiTest, EchoesTheClientOidInTheRepliesAndIgnoresItUnder2018) {
  net::HttpClient http;
  const auto& demo = rig.Demo();
  const std::string oid = "0b3c4d5e-6f70-4182-9a3b-4c5d6e7f8091";
  // Built once and used for both signing and sending, because the signature covers the body byte
  // for byte. The cast to int cuts the price to whole euros: 12000.48 is sent as "12000".
  const std::string body = R"({"type":"limit","size":"0.1","side":"buy","product_id":"BTC-EUR",)"
                           R"("client_oid":")" +
                           oid + R"(","price":")" + std::to_string(int(Price() * 0.8)) + R"("})";
  for (const auto generation : {kToday, net::ApiGeneration::v2018}) {
    SCOPED_TRACE(net::ApiGenerationName(generation));
    simtest::GdaxSimRig stand(0, generation);
    const std::string at = Seconds(std::chrono::system_clock::now());
    // The signed text is timestamp, method, path and body joined without separators, as in
    // 1500000000POST/orders followed by the JSON. The path is signed without the host.
    const auto signature = sim::GdaxSign(at + "POST/orders" + body, demo.secret);
    ASSERT_TRUE(signature.has_value());
    const auto placed = http.Send({"POST",
                                   stand.RestUrl() + "/orders",
                                   {{"Content-Type", "application/json"},
                                    {"CB-ACCESS-KEY", demo.key},
                                    {"CB-ACCESS-PASSPHRASE", demo.passphrase},
                                    {"CB-ACCESS-TIMESTAMP", at},
                                    {"CB-ACCESS-SIGN", *signature}},
                                   body});
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    // Both generations take the order: under 2018 the extra member is no error, it is just absent
    // from the reply.
    EXPECT_EQ(placed->status, 200) << placed->body;
    if (generation == kToday) {
      EXPECT_THAT(placed->body, HasSubstr(R"("client_oid":")" + oid));
      EXPECT_THAT(placed->body, HasSubstr(R"("profile_id":")" + demo.profileId));
    } else {
      EXPECT_THAT(placed->body, Not(HasSubstr("client_oid")));
    }
  }
}

// One request, built by hand, and what each generation answers it with.
struct Refused {
  const char* name;
  std::string method;
  std::string target;  // sent: path and query
  std::string body;
  std::string signedText;  // after the timestamp; empty: method, target and body, as it should be
  std::string secret;      // empty: the demo's
  std::string key;         // "-": none sent
  std::string passphrase;
  std::chrono::seconds offset;
  // The two statuses differ for signature, timestamp and missing headers, 400 in 2018 and 401
  // today. An unknown key or a wrong passphrase is 401 in both. The message is the same for either
  // generation.
  unsigned status2018;
  unsigned statusToday;
  const char* message;
};

// Each case spoils one part of a correct request: the text that is signed, the secret, the key,
// the passphrase, the time or the headers. The target and body sent stay valid, so the answer can
// be put down to that part alone.
TEST_F(GdaxCurrentApiTest, RefusesWrongSignaturesAsEachGenerationDoes) {
  const auto& demo = rig.Demo();
  // Has the status and limit that today's listing requires, so the request would be answered if
  // its signature were right. The query is part of what must be signed.
  const std::string list = "/orders?limit=100&status=open";
  const std::string order = R"({"type":"limit","size":"0.1","side":"buy","product_id":"BTC-EUR",)"
                            R"("price":"100.00"})";
  // clang-format off
  const std::vector<Refused> cases{
      {"the path signed without its query", "GET", list, "", "GET/orders", "", demo.key,
       demo.passphrase, {}, 400, 401, "invalid signature"},
      {"the body left out of the signature", "POST", "/orders", order, "POST/orders", "",
       demo.key, demo.passphrase, {}, 400, 401, "invalid signature"},
      {"the method in lower case", "GET", list, "", "get" + list, "", demo.key, demo.passphrase,
       {}, 400, 401, "invalid signature"},
      {"another secret", "GET", list, "", "", "c2VjcmV0", demo.key, demo.passphrase, {}, 400,
       401, "invalid signature"},
      {"an unknown key", "GET", list, "", "", "", "0123", demo.passphrase, {}, 401, 401,
       "Invalid API Key"},
      {"a wrong passphrase", "GET", list, "", "", "", demo.key, "guess", {}, 401, 401,
       "Invalid Passphrase"},
      {"a timestamp 45 s old", "GET", list, "", "", "", demo.key, demo.passphrase,
       std::chrono::seconds(-45), 400, 401, "request timestamp expired"},
      {"no CB-ACCESS headers", "GET", list, "", "", "", "-", "", {}, 400, 401,
       "CB-ACCESS-KEY header is required"},
  };
  // clang-format on
  net::HttpClient http;
  for (const auto generation : {kToday, net::ApiGeneration::v2018}) {
    simtest::GdaxSimRig stand(0, generation);
    for (const Refused& c : cases) {
      SCOPED_TRACE(std::string(net::ApiGenerationName(generation)) + ": " + c.name);
      // The shifted time goes into the signature as well as the header, so the old request is
      // correctly signed and fails on its age alone.
      const std::string at = Seconds(std::chrono::system_clock::now() + c.offset);
      // For the listing the right text is GET/orders?limit=100&status=open after the timestamp;
      // the first case signs only GET/orders. A GET has an empty body, which adds nothing.
      const std::string text = c.signedText.empty() ? c.method + c.target + c.body : c.signedText;
      const auto signature = sim::GdaxSign(at + text, c.secret.empty() ? demo.secret : c.secret);
      ASSERT_TRUE(signature.has_value());
      net::HttpRequest request{c.method, stand.RestUrl() + c.target};
      request.headers = {{"Content-Type", "application/json"}};
      // The "-" case leaves out all four headers, not the key alone. Its signature is computed but
      // not sent.
      if (c.key != "-") {
        request.headers.insert(request.headers.end(), {{"CB-ACCESS-KEY", c.key},
                                                       {"CB-ACCESS-PASSPHRASE", c.passphrase},
                                                       {"CB-ACCESS-TIMESTAMP", at},
                                                       {"CB-ACCESS-SIGN", *signature}});
      }
      request.body = c.body;
      const auto response = http.Send(request);
      // A 400 or 401 is still a response here; only a request that got no answer fails this check.
      ASSERT_TRUE(response.has_value()) << response.error().message;
      EXPECT_EQ(response->status, generation == kToday ? c.statusToday : c.status2018);
      // The whole body is compared, so an extra member in the error would fail the test too.
      EXPECT_EQ(response->body, sim::GdaxErrorBody(c.message));
    }
    // Checked on the venue itself after all the cases: the wrongly signed POST must not have
    // placed its order.
    EXPECT_THAT(stand.On([&] { return stand.Venue().Orders(); }), IsEmpty());
  }
}

// These requests are signed correctly by the client, so they are refused for what they ask and not
// for who asks.
TEST_F(GdaxCurrentApiTest, RefusesListingsAndOrdersTodaysExchangeRefuses) {
  auto client = Client();
  // The limit of 1001 is one over the largest page; 1000 is accepted further down. The client_oid
  // is well formed but belongs to no order, so it gets "NotFound" and not a complaint about its
  // form.
  const struct {
    const char* target;
    const char* message;
  } listings[] = {
      {"/orders?limit=100", "status is required"},
      {"/orders?status=open", "limit is required"},
      {"/orders?limit=1001&status=open", "Invalid limit"},
      {"/orders?limit=100&status=closed", "Invalid status closed"},
      {"/orders/client:0b3c4d5e-6f70-4182-9a3b-4c5d6e7f8091", "NotFound"},
      {"/fills?limit=10", "order_id or product_id is required"},
  };
  for (const auto& c : listings) {
    SCOPED_TRACE(c.target);
    // The handler takes any response as good, so an error here is the exchange's refusal and not a
    // failure to decode.
    auto reply = client->Call("GET", c.target, "", false,
                              [](const net::HttpResponse&) { return net::Status{}; });
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message, c.message);
    EXPECT_TRUE(reply.error().refused);
  }
  // A listing within today's larger page is answered.
  EXPECT_TRUE(client
                  ->Call("GET", "/orders?limit=1000&status=done&status=open", "", false,
                         [](const net::HttpResponse&) { return net::Status{}; })
                  .has_value());
  // Size, side and price are all acceptable, which leaves the upper-case client_oid as the one
  // reason to refuse the order.
  auto badOid = Limit("buy", 0.1, std::floor(Price() * 0.9));
  badOid.ClientOid = "0B3C4D5E-6F70-4182-9A3B-4C5D6E7F8091";  // upper case
  auto placed = client->PostOrder(badOid);
  ASSERT_FALSE(placed.has_value());
  EXPECT_EQ(placed.error().message, "Invalid client_oid");
  // The bad id must come back as a refusal by the exchange, like the listings above.
  EXPECT_TRUE(placed.error().refused);
}

}  // namespace
