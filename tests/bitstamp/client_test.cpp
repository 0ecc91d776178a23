// The client against the fake Bitstamp over a real socket: each operation's path, form and
// signature, the decoding of documented replies, and clean errors for bad replies.
#include "bitstamp/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fake_bitstamp.h"
#include "support/fake_bitstamp_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::FakeBitstamp;
using testsupport::FakeResponse;
using namespace std::chrono;

constexpr const char* kKey = testsupport::kBitstampKey;
constexpr const char* kSecret = testsupport::kBitstampSecret;
constexpr const char* kCustomer = testsupport::kBitstampCustomerId;

// Tests one client against the fake server of the base class. The base and its members are
// constructed before client_, so fake_ already has its address when the constructor asks for
// BaseUrl().
class ClientTest : public testsupport::FakeBitstampTest {
 protected:
  ClientTest() : client_(Make(fake_.BaseUrl())) {}

  // Builds a client with the fixture's credentials and clock, for tests that need another address
  // or other time limits than client_ has.
  bitstamp::Client Make(const std::string& url, net::HttpOptions options = {}) {
    return bitstamp::Client(url, kKey, kSecret, kCustomer, std::move(options), clock_);
  }

  bitstamp::Client client_;
};

TEST_F(ClientTest, BuyLimitOrderSendsTheExactSignedFormAndReadsTheOrder) {
  auto order = client_.BuyLimitOrder("btceur", 0.25, 7000);
  ASSERT_TRUE(order.has_value()) << order.error().message;
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, "/buy/btceur/");
  // The whole form is compared, so the order of the fields counts as well as their values. The
  // nonce is the clock's time in nanoseconds: 1512140400 seconds is 2017-12-01 15:00 UTC, followed
  // by nine zeros. As the test clock fixes the nonce, the signature comes out the same in every
  // run and can stand here as text, in upper-case hex.
  EXPECT_EQ(calls[0].body,
            "amount=0.25&key=KEY&nonce=1512140400000000000&price=7000"
            "&signature=9DE1877C25AA473FB5236B6832BEC7E3A3059C87DFC496B308DC0997B185AED8");
  EXPECT_EQ(order->Side(), "buy");
  EXPECT_EQ(order->Price, 7000);
  EXPECT_EQ(order->Amount, 0.25);
  EXPECT_EQ(order->CurrencyPair, "BTC/EUR");
  // The id must be the one under which the fake now holds the order, which shows that the request
  // really placed it.
  EXPECT_EQ(order->Id, fake_.OpenOrders().at(0).id);
}

TEST_F(ClientTest, SellLimitOrderWritesNumbersInShortestPlainText) {
  // Both numbers are chosen to catch common formatting: default stream output turns 0.0000001 into
  // 1e-07, and six fixed decimals turn it into 0.000000. The form must carry every digit and no
  // exponent.
  auto order = client_.SellLimitOrder("xrpbtc", 0.0000001, 0.00012962);
  ASSERT_TRUE(order.has_value()) << order.error().message;
  const auto call = fake_.Calls().at(0);
  EXPECT_EQ(call.path, "/sell/xrpbtc/");
  EXPECT_EQ(call.Value("amount"), "0.0000001");
  EXPECT_EQ(call.Value("price"), "0.00012962");
  EXPECT_EQ(order->Side(), "sell");
}

TEST_F(ClientTest, PublicOperationsAreSignedPostsToo) {
  // The two prices are the last and the high price, in that order, given as text because the
  // exchange sends its numbers inside strings.
  fake_.SetTicker("btceur", "7000.10", "7100.00");
  auto ticker = client_.Ticker("btceur");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7000.10);
  EXPECT_EQ(ticker->High, 7100);
  // The timestamp stays the text of the reply and is not turned into a time.
  EXPECT_EQ(ticker->Timestamp, "1523543610");
  auto book = client_.OrderBook("etheur");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  // No book was set for etheur, so these are entries the fake serves by itself.
  ASSERT_EQ(book->Bids.size(), 2u);
  EXPECT_EQ(book->Bids[1].Price(), 7678.69);
  EXPECT_EQ(book->Asks[0].Size(), 0.948);
  EXPECT_THAT(fake_.Paths(), ElementsAre("/ticker/btceur/", "/order_book/etheur/"));
}

TEST(PublicClient, SignsWithEmptyCredentials) {
  FakeBitstamp fake;  // expects an empty key, secret and customer id
  // No clock is passed here, unlike in the fixture. The fake was built without credentials too, so
  // both sides sign with the same empty key, secret and customer id.
  bitstamp::Client client(fake.BaseUrl(), "", "", "");
  auto ticker = client.Ticker("btceur");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7675);
  EXPECT_THAT(fake.Problems(), IsEmpty());
  EXPECT_EQ(fake.Calls().at(0).Value("key"), "");
}

TEST_F(ClientTest, OpenOrdersOfAllMarketsOrOne) {
  // The second argument is the side as a number: 0 is a buy and 1 a sell.
  const std::string buy = fake_.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  const std::string sell = fake_.AddOpenOrder("xrpbtc", 1, "0.00008012", "15.00000000");
  auto all = client_.GetOpenOrders();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  // Indexes count from 0 in the order of the reply, which here is the order in which the two were
  // added, so the sell order is at 1.
  EXPECT_EQ(all->IndexById(sell), 1);
  EXPECT_EQ(all->OrderById(sell)->Price, 0.00008012);
  // The market narrows the request through its path alone: /open_orders/btceur/ in place of
  // /open_orders/all/.
  auto one = client_.GetOpenOrdersEx("btceur");
  ASSERT_TRUE(one.has_value()) << one.error().message;
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].Id, buy);
  EXPECT_EQ((*one)[0].Amount, 0.25);
  EXPECT_THAT(fake_.Paths(), ElementsAre("/open_orders/all/", "/open_orders/btceur/"));
}

TEST_F(ClientTest, CancelOrderSendsTheIdAndReportsOnlyErrorReplies) {
  const std::string id = fake_.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  ASSERT_TRUE(client_.CancelOrder(id).has_value());
  EXPECT_THAT(fake_.OpenOrders(), IsEmpty());
  EXPECT_EQ(fake_.Calls().at(0).path, "/cancel_order/");
  EXPECT_EQ(fake_.Calls().at(0).Value("id"), id);
  // The first call removed the order, so the same id now brings an error reply, whose text must
  // come through unchanged.
  auto missing = client_.CancelOrder(id);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "Order not found");
  // The reply of a cancellation is not decoded: a page that is no JSON is no error.
  fake_.Override("/cancel_order/", FakeBitstamp::HtmlPage());
  // Id "1" names no open order, but the override answers in place of the fake's own check, so
  // "Order not found" does not come back.
  EXPECT_TRUE(client_.CancelOrder("1").has_value());
}

TEST_F(ClientTest, UserTransactionsOfAllMarketsOrOne) {
  const std::string buy = fake_.AddOpenOrder("btceur", 0, "7000.00", "0.25000000");
  const std::string sell = fake_.AddOpenOrder("xrpbtc", 1, "0.00012345", "100.00000000");
  // Only 0.1 of the 0.25 is filled, and the transaction must report this part and not the size of
  // the order. The fill below names no amount and takes the whole 100.
  fake_.Fill(buy, "0.10000000");
  fake_.Fill(sell);
  auto all = client_.GetUserTransactions();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  // The newest comes first: the sell was filled last and so stands at index 0, ahead of the buy.
  EXPECT_EQ((*all)[0].Market(), "xrpbtc");
  EXPECT_EQ((*all)[0].Side(), "sell");
  EXPECT_EQ((*all)[0].Amount(), 100);
  EXPECT_EQ((*all)[1].OrderId(), buy);
  EXPECT_EQ((*all)[1].Side(), "buy");
  EXPECT_EQ((*all)[1].Amount(), 0.1);
  EXPECT_EQ((*all)[1].Price(), 7000);
  // The time must keep its fraction of a second: 15:00:00.322 is compared down to the millisecond.
  EXPECT_EQ((*all)[1].DateTime(),
            sys_days{year{2017} / December / 1} + hours{15} + milliseconds{322});
  auto one = client_.GetUserTransactionsEx("btceur");
  ASSERT_TRUE(one.has_value()) << one.error().message;
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->IndexByOrderId(buy), 0);
  EXPECT_THAT(fake_.Paths(), ElementsAre("/user_transactions/", "/user_transactions/btceur/"));
}

TEST_F(ClientTest, UserTransactionsPageAsksForItsOffsetLimitAndNewestFirst) {
  const std::string buy = fake_.AddOpenOrder("btceur", 0, "7000.00", "0.30000000");
  // Three fills of 0.1 use up the order of 0.3 and leave three transactions, so a page of one
  // entry at offset 1 has a neighbour on either side.
  for (int part = 0; part < 3; ++part) fake_.Fill(buy, "0.1");
  auto page = client_.GetUserTransactions(bitstamp::HistoryPage{1, 1});
  ASSERT_TRUE(page.has_value()) << page.error().message;
  ASSERT_EQ(page->size(), 1u);
  // The second newest of the three.
  EXPECT_EQ((*page)[0].Id(), 209895702u);
  ASSERT_EQ(fake_.Calls().size(), 1u);
  // Offset, limit and sort travel in the signed form, not in the address.
  EXPECT_EQ(fake_.Calls()[0].Value("offset"), "1");
  EXPECT_EQ(fake_.Calls()[0].Value("limit"), "1");
  EXPECT_EQ(fake_.Calls()[0].Value("sort"), "desc");
  // The buy form above has its fields in order of their names. This one has no amount, so key
  // comes first, ahead of limit, nonce, offset, signature and sort.
  EXPECT_THAT(fake_.Calls()[0].body, StartsWith("key="));
}

TEST_F(ClientTest, ListRepliesAreNeverErrorReplies) {
  // A "reason" member marks an error only in a reply that is itself an object. Here it sits inside
  // an element of a list, so both replies must decode as data. The transaction has no other
  // member, which also shows that missing members do not fail the decoding.
  fake_.Override("/user_transactions/", FakeBitstamp::Raw(R"([{"reason": "not an error"}])"));
  fake_.Override("/open_orders/all/",
                 FakeBitstamp::Raw(R"([{"id": "1", "type": "0", "price": "1", "amount": "1",)"
                                   R"( "reason": "not an error"}])"));
  auto history = client_.GetUserTransactions();
  ASSERT_TRUE(history.has_value()) << history.error().message;
  EXPECT_EQ(history->size(), 1u);
  auto orders = client_.GetOpenOrders();
  ASSERT_TRUE(orders.has_value()) << orders.error().message;
  EXPECT_EQ(orders->size(), 1u);
}

TEST_F(ClientTest, BadRepliesGiveCleanErrors) {
  // Taken from the fake so that the expected end of the message is exactly the body that was
  // served.
  const std::string html = FakeBitstamp::HtmlPage().body;
  // Each case pairs a reply with the message it must give. A reason that is an object is written
  // as map[name:[items]], and a null reason as <nil>.
  const struct {
    const char* name;
    FakeResponse response;
    std::string error;  // exact text; a json: message when it ends with the body only
    bool decoderMessage;
  } cases[] = {
      {"error reply with __all__",
       FakeBitstamp::ErrorReply(R"({"__all__": ["Minimum order size is 5.0 EUR."]})"),
       "map[__all__:[Minimum order size is 5.0 EUR.]]", false},
      {"error reply with text and code",
       FakeBitstamp::Raw(R"({"status": "error", "reason": "Invalid nonce", "code": "API0004"})",
                         403),
       "Invalid nonce", false},
      {"error reply with null reason", FakeBitstamp::Raw(R"({"reason": null})"), "<nil>", false},
      {"HTML page with status 500", FakeBitstamp::HtmlPage(), html, true},
      {"empty body with status 500", FakeBitstamp::Raw("", 500), "", true},
      {"truncated JSON", FakeBitstamp::Raw(R"([{"id": "1", "price": "70)"),
       R"([{"id": "1", "price": "70)", true},
      {"wrong member type", FakeBitstamp::Raw(R"([{"id": 2814205012}])"),
       R"(json: "id": want a string, got a number: [{"id": 2814205012}])", false},
      {"object instead of list", FakeBitstamp::Raw(R"({"status": "ok"})"),
       R"(json: orders: want a list, got an object: {"status": "ok"})", false},
  };
  for (const auto& c : cases) {
    // The override serves a single request, and each case makes exactly one, so no reply is left
    // over for the next case.
    fake_.OverrideOnce("/open_orders/btceur/", c.response);
    auto orders = client_.GetOpenOrdersEx("btceur");
    ASSERT_FALSE(orders.has_value()) << c.name;
    // For broken JSON the middle of the message is the parser's own wording, so only its ends are
    // checked: "json: " in front and the body after the last colon. With the empty body the
    // message must therefore end in a colon and a space.
    if (c.decoderMessage) {
      EXPECT_THAT(orders.error().message, StartsWith("json: ")) << c.name;
      EXPECT_THAT(orders.error().message, EndsWith(": " + c.error)) << c.name;
    } else {
      EXPECT_EQ(orders.error().message, c.error) << c.name;
    }
  }
}

TEST_F(ClientTest, WrongMemberTypesInEveryRecord) {
  fake_.Override("/ticker/btceur/", FakeBitstamp::Raw(R"({"last": 7675.0})"));
  fake_.Override("/order_book/btceur/", FakeBitstamp::Raw(R"({"bids": [[7679.39, 1.0]]})"));
  fake_.Override("/buy/btceur/", FakeBitstamp::Raw(R"({"id": "1", "type": 0})"));
  fake_.Override("/user_transactions/", FakeBitstamp::Raw(R"(["2"])"));
  EXPECT_EQ(client_.Ticker("btceur").error().message,
            R"(json: "last": want a number inside a string, got a number: {"last": 7675.0})");
  EXPECT_EQ(client_.OrderBook("btceur").error().message,
            R"(json: "bids" entry item: want a string, got a number: {"bids": [[7679.39, 1.0]]})");
  // The id is well formed and the missing price and amount are no error, so the message has to
  // name "type".
  EXPECT_EQ(
      client_.BuyLimitOrder("btceur", 1, 1).error().message,
      R"(json: "type": want an integer inside a string, got a number: {"id": "1", "type": 0})");
  EXPECT_EQ(client_.GetUserTransactions().error().message,
            R"(json: transaction: want an object, got a string: ["2"])");
}

TEST_F(ClientTest, OneConnectionServesEveryCall) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client_.GetOpenOrders().has_value());
  // The count is of connections, not requests: a client that opened a new one for each call would
  // give 5 here.
  EXPECT_EQ(fake_.Server().Connections(), 1u);
}

TEST_F(ClientTest, MarketNamesCannotLeaveTheirPathSegment) {
  // Each of these characters would change the meaning of the address if sent as it is: the slash
  // adds a segment, the question mark starts a query and the hash cuts off the rest. They must
  // arrive as %2F, %3F and %23, and the equals sign as %3D, with the closing slash of the path
  // still behind them.
  auto ticker = client_.Ticker("btc/eur?x=1#y");
  ASSERT_FALSE(ticker.has_value());
  EXPECT_THAT(fake_.Paths(), ElementsAre("/ticker/btc%2Feur%3Fx%3D1%23y/"));
}

TEST_F(ClientTest, TransportErrorsCarryNoSecret) {
  // A reply that never comes ends at the request time limit.
  fake_.Override("/open_orders/all/", FakeResponse::Silence());
  // The limits are short so that a reply that never comes ends the call quickly instead of holding
  // up the test.
  auto silent = Make(fake_.BaseUrl(), net::HttpOptions{milliseconds{2000}, milliseconds{300}, ""});
  auto orders = silent.GetOpenOrders();
  ASSERT_FALSE(orders.has_value());
  // The fake records a request even when it never answers, so the signature really sent can be
  // looked up and searched for in the message.
  const std::string signature = fake_.Calls().back().Value("signature");
  // Three strings are looked for: the secret itself, the signature made with it, and the key
  // field, which would show that the form had been quoted in the error.
  for (const std::string& secret : {std::string(kSecret), signature, std::string("key=KEY")}) {
    EXPECT_THAT(orders.error().message, Not(HasSubstr(secret)));
  }
  // Nothing listens at the port of a server that has gone.
  std::string gone;
  {
    FakeBitstamp closed;
    // The address is copied to a string outside the block because the fake is destroyed at the
    // closing brace. The request below then goes to a port that no longer answers.
    gone = closed.BaseUrl();
  }
  auto refused = Make(gone).GetOpenOrders();
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message, Not(HasSubstr(kSecret)));
}

TEST(FakeBitstampChecks, RefusesABadSignatureAndAReusedNonce) {
  // A clock that never moves gives every request the same nonce.
  testsupport::TestClock frozen(sys_days{year{2017} / December / 1});
  FakeBitstamp fake({kKey, kSecret, kCustomer});
  bitstamp::Client wrongSecret(fake.BaseUrl(), kKey, "WRONG", kCustomer, {}, frozen);
  // The order of the two clients matters. The request with the wrong secret is refused but still
  // uses up its nonce, so the correctly signed one that follows, with the same frozen time, fails
  // on the nonce and not on the signature.
  EXPECT_EQ(wrongSecret.GetOpenOrders().error().message, "Invalid signature");
  bitstamp::Client right(fake.BaseUrl(), kKey, kSecret, kCustomer, {}, frozen);
  EXPECT_EQ(right.GetOpenOrders().error().message, "Invalid nonce");
  // Problems keeps one line for each refused request, in order of arrival, made of the path and
  // the reason.
  EXPECT_THAT(fake.Problems(), ElementsAre("/open_orders/all/: Invalid signature",
                                           "/open_orders/all/: Invalid nonce"));
}

}  // namespace

namespace {

TEST(FakeBitstampChecks, OpensOnlyThePublicDataToAnUnsignedClient) {
  // This fake does have credentials, unlike the one in the PublicClient test, so it must tell a
  // client with none from one that signs wrongly.
  FakeBitstamp fake({kKey, kSecret, kCustomer});
  bitstamp::Client open(fake.BaseUrl(), "", "", "");
  EXPECT_TRUE(open.Ticker("btceur").has_value());
  EXPECT_TRUE(open.OrderBook("btceur").has_value());
  // This check has to come before the private call below, which is refused and so adds a problem.
  EXPECT_THAT(fake.Problems(), IsEmpty());
  EXPECT_EQ(open.GetOpenOrders().error().message, "API key not found");
  // An empty key with a secret is no public signature.
  bitstamp::Client half(fake.BaseUrl(), "", kSecret, "");
  EXPECT_EQ(half.Ticker("btceur").error().message, "Invalid signature");
}

}  // namespace

namespace {

// A book longer than the part of a reply that is kept is read as it arrives; a reply that long
// that is no book fails in one line, and a short error reply still reads as Bitstamp's error.
TEST_F(ClientTest, ReadsABigBookAsItArrives) {
  std::string book = R"({"timestamp": "1523543859", "bids": [)";
  // Prices fall by 1 from 70000.5, so the last of the 20,000 entries is 70000 - 19999 = 50001,
  // with .5 behind it. At about 21 characters an entry the body comes to some 420,000 characters.
  for (int i = 0; i < 20'000; ++i) {
    book += (i > 0 ? ", " : "");
    book += R"([")" + std::to_string(70000 - i) + R"(.5", "0.25"])";
  }
  // The asks close the object, so the body is complete JSON and the bids are not the last thing
  // read.
  book += R"(], "asks": [["70001", "1"]]})";
  fake_.Override("/order_book/btceur/", FakeBitstamp::Raw(book));
  auto bids = client_.OrderBookSide("btceur", bitstamp::BookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 20'000u);
  EXPECT_EQ(bids->back().Price(), 50001.5);

  // This is a well-formed error reply, but its reason alone has 100,000 characters. It cannot be
  // decoded as an error from the part that is kept, so the message quotes only its start.
  const std::string refusal =
      R"({"status": "error", "reason": ")" + std::string(100'000, 'x') + R"(", "code": "API0005"})";
  fake_.Override("/order_book/btceur/", FakeBitstamp::Raw(refusal));
  auto refused = client_.OrderBookSide("btceur", bitstamp::BookSide::Bids);
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message,
              StartsWith("json: the order book reply is not a readable book: {\"status\""));
  EXPECT_THAT(refused.error().message, Not(HasSubstr("\n")));

  fake_.Override("/order_book/btceur/",
                 FakeBitstamp::Raw(R"({"status": "error", "reason": "Invalid)"
                                   R"( currency pair", "code": "API0005"})"));
  auto invalid = client_.OrderBookSide("btceur", bitstamp::BookSide::Bids);
  ASSERT_FALSE(invalid.has_value());
  // The expected text comes from the decoder that works on a whole body, given the same reply.
  // This holds the client, which reads as the bytes arrive, to the same wording.
  EXPECT_EQ(invalid.error().message,
            bitstamp::CheckedBookSide(R"({"status": "error", "reason": "Invalid currency pair",)"
                                      R"( "code": "API0005"})",
                                      bitstamp::BookSide::Bids)
                .error()
                .message);
}

}  // namespace
