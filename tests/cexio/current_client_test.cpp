// Today's client against the fake of today's CEX.IO over a real socket: each action's route and
// JSON body, the X-AGGR headers (the fake checks the signature over the exact bytes sent), the
// documented reply shapes read into the client's records, error replies and rejected orders as
// refusals, the sub-account that orders need, order requests sent at most once, and the archive
// read page by page. A table of wrongly signed requests shows that the fake refuses what the
// exchange refuses.
#include "cexio/current_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cexio/aggr_auth.h"
#include "net/http.h"
#include "support/fake_cexio_current.h"
#include "support/test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeCurrentCexIo;
using namespace std::chrono;

// The client and the fake are both built from this pair. The expected signatures in the next test
// were worked out with the same secret, so changing it would need new ones there.
constexpr char kKey[] = "KEY";
constexpr char kSecret[] = "SECRET";

// The three parts are joined with nothing between them, as the command shows, and the secret is
// the HMAC key. The 32 bytes of SHA-256 become 44 base64 characters, the last of them padding.
TEST(AggrSignature, IsTheBase64HmacOfActionTimestampAndBody) {
  // Worked out apart from the program:
  //   printf '%s' 'get_my_orders1512140400{}' | openssl dgst -sha256 -hmac SECRET -binary | base64
  EXPECT_EQ(cexio::AggrSignature("get_my_orders", "1512140400", "{}", "SECRET"),
            "KdrpDz7edq0GkB4sQzvK3oGmFyDdLuiPFF7QOJ7c7Vk=");
  // A second vector with another action and a body that is not empty shows that both take part in
  // the signature.
  EXPECT_EQ(cexio::AggrSignature("do_my_new_order", "1512140400", R"({"clientOrderId":"c1"})",
                                 "SECRET"),
            "uCo6eTuR0r/1Lde6kRS4WG3R7971xSMW0SKbBz3POuw=");
}

// Members are built in the order of their declaration: the clock and the fake come before client_,
// which takes the address of one and the time of the other. Moving client_ above them would hand
// it members that are not built yet.
class CurrentCexIoClientTest : public ::testing::Test {
 protected:
  // The last argument is the client's source of ids. It counts up, giving "our-1", then "our-2",
  // so tests can name the id of an order in advance. Cancel requests draw from the same count.
  CurrentCexIoClientTest()
      : fake_({kKey, kSecret}),
        client_(fake_.BaseUrl(), kKey, kSecret, "sub1", net::HttpOptions{}, clock_,
                [this]() -> net::Result<std::string> { return "our-" + std::to_string(++ids_); }) {
    // The clock moves on by a millisecond at each reading, so that two requests do not carry the
    // same time. A test that compares a body with a timestamp must therefore take the value from
    // the recorded call.
    clock_.StepOnEveryRead(milliseconds{1});
  }

  // After each test the fake must have nothing to complain of, so a wrong signature or a bad
  // request fails even a test that does not look for it. Tests that provoke complaints set
  // expectProblems_ and count them themselves.
  void TearDown() override {
    if (!expectProblems_) {
      EXPECT_THAT(fake_.Problems(), IsEmpty());
    }
  }

  // Starts at the fake's own starting time, so that signed timestamps are fresh. SetTime on the
  // fake moves that side alone and leaves this clock where it is.
  testsupport::TestClock clock_{
      sys_time<milliseconds>(milliseconds{testsupport::kCurrentCexIoTimeMs})};
  FakeCurrentCexIo fake_;
  int ids_ = 0;
  cexio::CurrentClient client_;
  bool expectProblems_ = false;
};

// Five client calls make five requests, all posted to the public route, and none carries the key
// header. Prices and sizes arrive as strings here and end up in the same records that the older
// client fills.
TEST_F(CurrentCexIoClientTest, ReadsThePublicDataByUnsignedPosts) {
  fake_.SetTicker("BTC-EUR", "7000.1", "7250.0");
  fake_.SetOrderBook("BTC-EUR", R"({"timestamp":"1512140400000","currency1":"BTC",)"
                                R"("currency2":"EUR","bids":[["6990.1","0.5"],["6980","1.25"]],)"
                                R"("asks":[["7010.2","0.75"]]})");
  const auto pairs = client_.CurrencyLimits();
  ASSERT_TRUE(pairs.has_value()) << pairs.error().message;
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[0].Symbol1, "BTC");
  EXPECT_EQ((*pairs)[0].Symbol2, "EUR");
  EXPECT_EQ((*pairs)[0].MinLotSize, 0.0001);
  EXPECT_EQ((*pairs)[0].MaxLotSize, 30);
  EXPECT_EQ((*pairs)[0].LotSize, 0.00000001);
  EXPECT_EQ((*pairs)[0].MinPrice, 1000);
  EXPECT_EQ((*pairs)[0].MaxPrice, 100000);
  EXPECT_EQ((*pairs)[0].PricePrecision, 1);
  EXPECT_EQ((*pairs)[1].PricePrecision, 2);
  const auto ticker = client_.Ticker("BTC", "EUR");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7000.1);
  EXPECT_EQ(ticker->High, 7250);
  EXPECT_EQ(ticker->Bid, 6990.1);
  EXPECT_EQ(ticker->Ask, 7010.2);
  // Each side is asked for by its own request and the other side of the reply is left out of the
  // result.
  const auto bids = client_.OrderBookSide("BTC", "EUR", cexio::BookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 2u);
  EXPECT_EQ((*bids)[1].Price(), 6980);
  EXPECT_EQ((*bids)[1].Size(), 1.25);
  const auto asks = client_.OrderBookSide("BTC", "EUR", cexio::BookSide::Asks);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 1u);
  EXPECT_EQ((*asks)[0].Price(), 7010.2);
  // The precision belongs to the pair: 2 digits for ETH-EUR, where BTC-EUR has 1.
  EXPECT_EQ(client_.PricePrecision("ETH", "EUR"), 2);

  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 5u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.route, "rest-public");
    for (const auto& [name, value] : call.headers) EXPECT_NE(name, "X-AGGR-KEY") << value;
  }
  EXPECT_EQ(calls[0].path, "get_pairs_info");
  EXPECT_EQ(calls[0].body, "{}");
  EXPECT_EQ(calls[1].path, "get_ticker");
  // The ticker takes a list of pairs and the book a single one. In both, the two symbols are
  // joined with a hyphen.
  EXPECT_EQ(calls[1].body, R"({"pairs":["BTC-EUR"]})");
  EXPECT_EQ(calls[2].path, "get_order_book");
  EXPECT_EQ(calls[2].body, R"({"pair":"BTC-EUR"})");
}

// The order carries two ids: the one the client made up, sent as clientOrderId, and the one the
// exchange gave it, read from the reply and compared with the fake's own record. The first is what
// OrderByClientId can search for when the reply is lost.
TEST_F(CurrentCexIoClientTest, PlacesAnOrderForTheSubAccountWithAnIdOfItsOwn) {
  const auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900.5);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->Type, "buy");
  EXPECT_EQ(placed->Price, 6900.5);
  EXPECT_EQ(placed->Amount, 0.25);
  EXPECT_EQ(placed->Pending, 0.25);
  EXPECT_EQ(placed->ClientOrderId, "our-1");
  ASSERT_EQ(fake_.OpenOrders().size(), 1u);
  EXPECT_EQ(placed->Id, fake_.OpenOrders()[0].orderId);
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].route, "rest");
  EXPECT_EQ(calls[0].path, "do_my_new_order");
  // Amount and price go out as strings and the timestamp as a bare number. The timestamp is copied
  // from the recorded call, because the clock steps at each reading; the rest of the body must
  // match to the byte.
  EXPECT_EQ(calls[0].body,
            R"({"clientOrderId":"our-1","accountId":"sub1","currency1":"BTC","currency2":"EUR",)"
            R"("side":"BUY","orderType":"Limit","timeInForce":"GTC","amountCcy1":"0.25",)"
            R"("price":"6900.5","timestamp":)" + calls[0].Value("timestamp") + "}");

  // A second order must get a new id of its own, "our-2", and the opposite side.
  const auto sold = client_.PlaceOrder("BTC", "EUR", cexio::Side::Sell, 0.1, 7100);
  ASSERT_TRUE(sold.has_value()) << sold.error().message;
  EXPECT_EQ(fake_.Calls()[1].Value("side"), "SELL");
  EXPECT_EQ(fake_.Calls()[1].Value("clientOrderId"), "our-2");
}

// A rejection comes back as a reply about an order, so the client must look at the order's state
// before it reports success. The reason given becomes the message; without one, the code stands in
// for it, as in "rejected (405)". Two calls for two orders show that a rejected order is not sent
// again.
TEST_F(CurrentCexIoClientTest, ARejectedOrderIsARefusalNeverAPlacedOrder) {
  fake_.OverrideOnce("do_my_new_order",
                     FakeCurrentCexIo::RejectedReply(405, "Insufficient funds"));
  const auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900);
  ASSERT_FALSE(placed.has_value());
  EXPECT_TRUE(placed.error().refused);
  EXPECT_EQ(placed.error().message, "Insufficient funds");
  fake_.OverrideOnce("do_my_new_order", FakeCurrentCexIo::RejectedReply(405, ""));
  const auto bare = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900);
  ASSERT_FALSE(bare.has_value());
  EXPECT_TRUE(bare.error().refused);
  EXPECT_EQ(bare.error().message, "rejected (405)");
  EXPECT_EQ(fake_.Calls().size(), 2u);
}

TEST_F(CurrentCexIoClientTest, OrdersNeedASubAccount) {
  // Without one, nothing is sent: CEX.IO refuses API orders from the main account.
  cexio::CurrentClient main(fake_.BaseUrl(), kKey, kSecret, "", net::HttpOptions{}, clock_);
  const auto placed = main.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900);
  ASSERT_FALSE(placed.has_value());
  EXPECT_EQ(placed.error().message, cexio::kNoSubAccount);
  EXPECT_THAT(fake_.Calls(), IsEmpty());
  // When CEX.IO says so all the same, the refusal tells what to do.
  fake_.OverrideOnce("do_my_new_order", FakeCurrentCexIo::ErrorReply(
                                            "API orders from Main account are not allowed"));
  // This client has a sub-account, so its request does go out and meets the override. The error
  // keeps the exchange's own words and adds the advice about the sub-account.
  const auto refused = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().refused);
  EXPECT_THAT(refused.error().message, HasSubstr("API orders from Main account are not allowed"));
  EXPECT_THAT(refused.error().message, HasSubstr("CEX.IO sub-account"));
}

// A 4xx status means that the exchange refused the request. A 500 may come after the work was
// done, so refused stays false even though its message can be read. The last case has a body that
// claims success under a 403: the status wins, and with no error text to quote the message becomes
// "HTTP 403".
TEST_F(CurrentCexIoClientTest, ErrorRepliesAreRefusalsAndA5xxLeavesTheOutcomeUnknown) {
  const struct {
    testsupport::FakeResponse reply;
    std::string message;
    bool refused;
  } cases[] = {
      {FakeCurrentCexIo::ErrorReply("Bad Request", 400), "Bad Request", true},
      {FakeCurrentCexIo::ErrorReply("Authorization Failed", 401), "Authorization Failed", true},
      {FakeCurrentCexIo::ErrorReply("Unexpected error", 500), "Unexpected error", false},
      {testsupport::FakeResponse::Json(R"({"ok":"ok","data":[]})", 403), "HTTP 403", true},
  };
  for (const auto& c : cases) {
    fake_.OverrideOnce("get_my_orders", c.reply);
    const auto open = client_.OpenOrdersAll();
    ASSERT_FALSE(open.has_value()) << c.message;
    EXPECT_EQ(open.error().message, c.message);
    EXPECT_EQ(open.error().refused, c.refused) << c.message;
  }
}

// The fake takes the order and then drops the reply. The client cannot tell whether it was placed,
// so it reports an error that is not a refusal and does not send again; a repeat could place a
// second order. One recorded call and one open order prove it.
TEST_F(CurrentCexIoClientTest, AnOrderRequestWhoseReplyIsLostIsSentOnce) {
  fake_.DropReplyOnce("do_my_new_order");
  const auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900);
  ASSERT_FALSE(placed.has_value());
  EXPECT_FALSE(placed.error().refused);
  EXPECT_EQ(fake_.Calls().size(), 1u);
  ASSERT_EQ(fake_.OpenOrders().size(), 1u);
  EXPECT_EQ(fake_.OpenOrders()[0].clientOrderId, "our-1");
}

// Adding and filling orders on the fake makes no requests, so the three calls counted below are
// the two listings and the cancel. Sides come as "BUY" and "SELL" and are read as "buy" and
// "sell".
TEST_F(CurrentCexIoClientTest, ReadsOpenOrdersAndCancels) {
  const std::string id = fake_.AddOpenOrder("BTC-EUR", "BUY", "6900.0", "0.50000000");
  fake_.AddOpenOrder("ETH-EUR", "SELL", "400.00", "2.00000000");
  ASSERT_TRUE(fake_.Fill(id, "0.2"));
  const auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].Id, id);
  EXPECT_EQ((*all)[0].Type, "buy");
  EXPECT_EQ((*all)[0].Amount, 0.5);
  // What remains is 0.5 less the 0.2 filled. The tolerance is there because a subtraction of
  // doubles need not give exactly the literal 0.3.
  EXPECT_NEAR((*all)[0].Pending, 0.3, 1e-12);
  EXPECT_EQ((*all)[0].Symbol1, "BTC");
  // An open order has an empty Status; a filled one has "d".
  EXPECT_EQ((*all)[0].Status, "");
  EXPECT_EQ((*all)[1].Type, "sell");
  const auto btc = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(btc.has_value()) << btc.error().message;
  ASSERT_EQ(btc->size(), 1u);
  ASSERT_TRUE(client_.CancelOrder(id).has_value());
  EXPECT_EQ(fake_.OpenOrders().size(), 1u);
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].body, "{}");
  EXPECT_EQ(calls[1].body, R"({"pair":"BTC-EUR"})");
  EXPECT_EQ(calls[2].path, "do_cancel_my_order");
  EXPECT_EQ(calls[2].Value("orderId"), id);
  // No order was placed through the client in this test, so the cancel request takes the first id
  // of the count.
  EXPECT_EQ(calls[2].Value("cancelRequestId"), "our-1");
  const auto again = client_.CancelOrder(id);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().refused);
  EXPECT_EQ(again.error().message, "Order not found");
}

// The 1001 filled orders and the one filled by hand make 1002, which at 1000 a page takes two
// requests; the second page is not full and ends the reading. The orders of ETH-EUR and the
// cancelled order must not appear in the result.
TEST_F(CurrentCexIoClientTest, ReadsTheFilledOrdersPageByPageWithinAYear) {
  fake_.AddFilled("BTC-EUR", 1001);
  fake_.AddFilled("ETH-EUR", 3);
  const std::string cancelled = fake_.AddOpenOrder("BTC-EUR", "BUY", "6000.0", "1.00000000");
  ASSERT_TRUE(client_.CancelOrder(cancelled).has_value());
  const std::string filled = fake_.AddOpenOrder("BTC-EUR", "BUY", "6100.0", "1.00000000");
  ASSERT_TRUE(fake_.Fill(filled));
  // CEX.IO's clock a little ahead of ours must not make the window longer than its year.
  fake_.SetTime(testsupport::kCurrentCexIoTimeMs + 10'000);
  const auto orders = client_.FilledOrders("BTC", "EUR");
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  ASSERT_EQ(orders->size(), 1002u);
  EXPECT_EQ(orders->front().Id, filled);  // newest first
  EXPECT_EQ(orders->front().Status, "d");
  EXPECT_EQ(orders->front().Remains, 0);
  EXPECT_EQ(orders->OrderById(cancelled), nullptr);
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 3u);  // the cancel, then two pages
  // Entry 0 is the cancel, so page 0 is at index 1 and page 1 at index 2. Pages are numbered from
  // 0.
  for (std::size_t page = 0; page < 2; ++page) {
    const auto& call = calls[1 + page];
    EXPECT_EQ(call.path, "get_my_orders");
    EXPECT_EQ(call.Value("archived"), "true");
    EXPECT_EQ(call.Value("pair"), "BTC-EUR");
    EXPECT_EQ(call.Value("pageSize"), "1000");
    EXPECT_EQ(call.Value("pageNumber"), std::to_string(page));
  }
}

// The fake's time moves on by 20 seconds between placing and filling, so that the two times differ
// and cannot be mixed up. The window starts a second before the order was placed, to include it.
TEST_F(CurrentCexIoClientTest, ArchivedOrdersTellWhenTheyWereTakenAndWhenTheyClosed) {
  const std::string id = fake_.AddOpenOrder("BTC-EUR", "BUY", "7000.0", "0.50000000");
  fake_.SetTime(testsupport::kCurrentCexIoTimeMs + 20'000);
  ASSERT_TRUE(fake_.Fill(id));
  const auto page = client_.ArchivePage(testsupport::kCurrentCexIoTimeMs - 1000, 0);
  ASSERT_TRUE(page.has_value()) << page.error().message;
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ((*page)[0].CreatedMs, testsupport::kCurrentCexIoTimeMs);
  EXPECT_EQ((*page)[0].UpdatedMs, testsupport::kCurrentCexIoTimeMs + 20'000);
}

// The result has two levels: the outer one tells whether the exchange could be asked, the inner
// one whether it knows such an order. An unknown id is thus a good reply with nothing in it, which
// lets a caller tell "not placed" from "could not find out".
TEST_F(CurrentCexIoClientTest, FindsAPlacementWhoseReplyWasLostByItsClientOrderId) {
  fake_.DropReplyOnce("do_my_new_order");
  ASSERT_FALSE(client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.25, 6900).has_value());
  const auto found = client_.OrderByClientId("our-1");
  ASSERT_TRUE(found.has_value()) << found.error().message;
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->Id, fake_.OpenOrders().at(0).orderId);
  EXPECT_EQ((*found)->Amount, 0.25);
  // Once filled it is found in the archive the same way.
  ASSERT_TRUE(fake_.Fill(fake_.OpenOrders().at(0).orderId));
  const auto filled = client_.OrderByClientId("our-1");
  ASSERT_TRUE(filled.has_value()) << filled.error().message;
  ASSERT_TRUE(filled->has_value());
  EXPECT_EQ((*filled)->Status, "d");
  const auto none = client_.OrderByClientId("our-9");
  ASSERT_TRUE(none.has_value()) << none.error().message;
  EXPECT_FALSE(none->has_value());
  // The request names just the id, with no archived flag and no window of time.
  EXPECT_EQ(fake_.Calls().back().body, R"({"clientOrderId":"our-9"})");
}

// Without a pair the pages run across pairs: page 0 holds the 600 BTC orders and 400 of the ETH
// orders, and page 1 the remaining 200. The caller picks the page and gets no more than that one.
TEST_F(CurrentCexIoClientTest, ReadsTheArchiveOfEveryPairAPageAtATime) {
  fake_.AddFilled("BTC-EUR", 600);
  fake_.AddFilled("ETH-EUR", 600);
  // The LL makes the product 64 bits wide. 30 days are 2592000000 milliseconds, more than a 32-bit
  // int can hold.
  const std::int64_t from = testsupport::kCurrentCexIoTimeMs - 30LL * 24 * 3600 * 1000;
  const auto first = client_.ArchivePage(from, 0);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->size(), 1000u);
  EXPECT_EQ(first->front().Symbol1, "BTC");
  EXPECT_EQ(first->back().Symbol1, "ETH");
  const auto second = client_.ArchivePage(from, 1);
  ASSERT_TRUE(second.has_value()) << second.error().message;
  EXPECT_EQ(second->size(), 200u);
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].Has("pair"));
  EXPECT_EQ(calls[1].body, R"({"archived":true,"serverCreateTimestampFrom":)" +
                               std::to_string(from) + R"(,"pageSize":1000,"pageNumber":1})");
  // A window longer than the exchange's year is refused, as CEX.IO refuses it.
  expectProblems_ = true;
  const auto tooLong = client_.ArchivePage(testsupport::kCurrentCexIoTimeMs - 400LL * 24 * 3600 * 1000, 0);
  ASSERT_FALSE(tooLong.has_value());
  EXPECT_TRUE(tooLong.error().refused);
  EXPECT_EQ(fake_.Problems().size(), 1u);
}

// Each case spoils one thing and signs the rest correctly, so the 401 can be put down to that
// thing. The two cases with a wrong timestamp sign the very timestamp they send: their signature
// fits, and it is the time that is refused. The changed body differs from the signed one by a
// single space, which shows that the signature covers the bytes and not the JSON's meaning.
TEST_F(CurrentCexIoClientTest, TheFakeRefusesWhatTheExchangeRefuses) {
  expectProblems_ = true;
  // The header wants seconds, while the test's time is in milliseconds.
  const std::string timestamp = std::to_string(testsupport::kCurrentCexIoTimeMs / 1000);
  const std::string body = R"({"pair":"BTC-EUR"})";
  const auto signature = [&](std::string_view action, std::string_view stamp,
                             std::string_view signedBody, std::string_view secret) {
    return cexio::AggrSignature(action, stamp, signedBody, secret);
  };
  const struct {
    const char* name;
    std::vector<net::HttpHeader> headers;
    std::string body;
  } cases[] = {
      {"another key", cexio::AggrHeaders("OTHER", timestamp,
                                         signature("get_my_orders", timestamp, body, kSecret)),
       body},
      {"another secret", cexio::AggrHeaders(kKey, timestamp,
                                            signature("get_my_orders", timestamp, body, "OTHER")),
       body},
      {"another action", cexio::AggrHeaders(kKey, timestamp,
                                            signature("get_my_order", timestamp, body, kSecret)),
       body},
      {"a body other than the one signed",
       cexio::AggrHeaders(kKey, timestamp, signature("get_my_orders", timestamp, body, kSecret)),
       R"({"pair": "BTC-EUR"})"},
      {"the timestamp in milliseconds",
       cexio::AggrHeaders(kKey, timestamp + "000",
                          signature("get_my_orders", timestamp + "000", body, kSecret)),
       body},
      {"a timestamp a minute old",
       cexio::AggrHeaders(kKey, std::to_string(std::stoll(timestamp) - 60),
                          signature("get_my_orders", std::to_string(std::stoll(timestamp) - 60),
                                    body, kSecret)),
       body},
      {"no signature", {{"X-AGGR-KEY", kKey}, {"X-AGGR-TIMESTAMP", timestamp},
                        {"Content-Type", "application/json"}},
       body},
  };
  // Requests go out through the plain HTTP client, because CurrentClient makes its own headers and
  // offers no way to spoil them here. A 401 is still a reply with a value; just a failed transport
  // would give none.
  net::HttpClient http;
  for (const auto& c : cases) {
    net::HttpRequest request;
    request.method = "POST";
    request.url = fake_.BaseUrl() + "rest/get_my_orders";
    request.headers = c.headers;
    request.body = c.body;
    const auto reply = http.Send(request);
    ASSERT_TRUE(reply.has_value()) << c.name;
    EXPECT_EQ(reply->status, 401) << c.name;
    EXPECT_THAT(reply->body, HasSubstr("Authorization Failed")) << c.name;
  }
  // One complaint for each case. The count must stay the same after the rightly signed request
  // below, which shows that the route, the body and the helper are sound and that the spoiled
  // parts caused the refusals.
  EXPECT_EQ(fake_.Problems().size(), std::size(cases));
  // The same request, rightly signed, is taken.
  net::HttpRequest right;
  right.method = "POST";
  right.url = fake_.BaseUrl() + "rest/get_my_orders";
  right.headers =
      cexio::AggrHeaders(kKey, timestamp, signature("get_my_orders", timestamp, body, kSecret));
  right.body = body;
  const auto reply = http.Send(right);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_EQ(fake_.Problems().size(), std::size(cases));
}

}  // namespace
