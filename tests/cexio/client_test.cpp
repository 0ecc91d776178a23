// The client against the fake CEX.IO over a real socket: each operation's method, path, form and
// signature, the decoding of documented replies, the error-reply rule, and clean errors for bad
// replies.
#include "cexio/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cexio/order.h"
#include "support/fake_cexio.h"
#include "support/fake_cexio_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::FakeCexIo;
using testsupport::FakeResponse;
using namespace std::chrono;

// The client signs with these three values and the fake checks against the same ones, as
// FakeCexIoChecks shows by building its own fake from them. The key appears literally as key=KEY
// in the form bodies compared below.
constexpr const char* kKey = testsupport::kCexIoKey;
constexpr const char* kSecret = testsupport::kCexIoSecret;
constexpr const char* kUser = testsupport::kCexIoUserName;

// fake_ and clock_ belong to the base class, so they exist before client_ is built from them and
// outlive it. Tests prepare replies and orders on fake_, call client_, then read back from fake_
// what was sent.
class ClientTest : public testsupport::FakeCexIoTest {
 protected:
  ClientTest() : client_(Make(fake_.BaseUrl())) {}

  // Builds a client with the usual credentials and clock but another address or other HTTP
  // options. The constructor calls it while client_ does not exist yet, so it may use nothing but
  // its arguments, the constants and members of the base class.
  cexio::Client Make(const std::string& url, net::HttpOptions options = {}) {
    return cexio::Client(url, kKey, kSecret, kUser, std::move(options), clock_);
  }

  cexio::Client client_;
};

// The whole form can be compared as one string because the nonce comes from the test clock:
// 1512140400000000000 is 2017-12-01T15:00:00Z in nanoseconds. The fields stand in alphabetical
// order, with the signature between price and type, and the numbers are written in their shortest
// form, 0.01 and 7000. A change to the order, the number format or the clock's start changes this
// text.
TEST_F(ClientTest, PlaceOrderSendsTheExactSignedFormAndReadsTheOrder) {
  auto order = client_.PlaceOrder("BTC", "USD", cexio::Side::Buy, 0.01, 7000);
  ASSERT_TRUE(order.has_value()) << order.error().message;
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].path, "place_order/BTC/USD");
  EXPECT_EQ(calls[0].body,
            "amount=0.01&key=KEY&nonce=1512140400000000000&price=7000"
            "&signature=7B48A3F3F85FB28B6E118B763F66AB3A32E082BEA8A0655DFED34C7CC73A5A74"
            "&type=buy");
  // The id is compared with the one the fake gave its own open order, which proves that it was
  // read from the reply. Nothing has been filled yet, so Pending equals Amount.
  EXPECT_EQ(order->Id, fake_.OpenOrders().at(0).id);
  EXPECT_EQ(order->Side(), cexio::Side::Buy);
  EXPECT_EQ(order->Price, 7000);
  EXPECT_EQ(order->Amount, 0.01);
  EXPECT_EQ(order->Pending, 0.01);
  // The documented reply names no pair.
  EXPECT_EQ(cexio::EncodeOrder(*order).value(),
            R"({"id":")" + order->Id +
                R"(","type":"buy","price":"7000","amount":"0.01","pending":"0.01",)"
                R"("symbol1":"","symbol2":""})");
}

TEST_F(ClientTest, PublicDataIsReadWithPlainGets) {
  // The fake sends the prices as the texts given here. The decoded 7000.10 can be compared exactly
  // below, because reading the same decimal text and writing the same literal give the same
  // double.
  fake_.SetTicker("BTC/EUR", "7000.10", "7100");
  auto pairs = client_.CurrencyLimits();
  ASSERT_TRUE(pairs.has_value()) << pairs.error().message;
  ASSERT_EQ(pairs->size(), 6u);
  EXPECT_EQ((*pairs)[0].Symbol1, "BTC");
  EXPECT_EQ((*pairs)[0].Symbol2, "USD");
  EXPECT_EQ((*pairs)[0].MinLotSize, 0.01);
  EXPECT_EQ((*pairs)[0].MaxLotSize, 30);
  EXPECT_EQ((*pairs)[0].MinPrice, 1);
  EXPECT_EQ((*pairs)[0].MaxPrice, 4096);
  EXPECT_EQ((*pairs)[5].Symbol1, "LTC");
  auto ticker = client_.Ticker("BTC", "EUR");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7000.10);
  EXPECT_EQ(ticker->High, 7100);
  EXPECT_EQ(ticker->Bid, 7617.8);
  EXPECT_EQ(ticker->Volume30d, 36675.76574049);
  EXPECT_EQ(ticker->Timestamp, 1523544161);
  auto book = client_.OrderBook("BTC", "USD");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  ASSERT_EQ(book->Bids.size(), 2u);
  EXPECT_EQ(book->Bids[1].Price(), 7572.0);
  EXPECT_EQ(book->Bids[1].Size(), 2.401);
  EXPECT_EQ(book->Asks[0].Size(), 2.08128);
  EXPECT_EQ(book->Pair, "BTC:USD");
  EXPECT_EQ(book->Id, 158217212);
  EXPECT_EQ(book->Timestamp, 1513173506);
  EXPECT_EQ(book->SellTotal, 1299.73578729);
  // Each of the three client calls made one request, in call order. The loop below then shows that
  // they were GETs with an empty body, so neither key nor signature went out with them.
  EXPECT_THAT(fake_.Paths(),
              ElementsAre("currency_limits", "ticker/BTC/EUR", "order_book/BTC/USD"));
  for (const auto& call : fake_.Calls()) {
    EXPECT_EQ(call.method, "GET");
    EXPECT_EQ(call.body, "");
  }
}

// One request without a pair must give the orders of both pairs, and one with a pair just that
// pair's order. The lookups by id run over the decoded list: the sell order was added second, so
// its index is 1, and an id that is not in the list gives a null pointer.
TEST_F(ClientTest, OpenOrdersOfAllPairsOrOne) {
  const std::string buy = fake_.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.25000000");
  const std::string sell = fake_.AddOpenOrder("ETH", "BTC", "sell", "0.05012", "1.50000000");
  auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(all->IndexById(sell), 1);
  EXPECT_EQ(all->OrderById(sell)->Price, 0.05012);
  EXPECT_EQ(all->OrderById(sell)->Symbol1, "ETH");
  EXPECT_EQ(all->OrderById(sell)->Side(), cexio::Side::Sell);
  EXPECT_EQ(all->OrderById("1"), nullptr);
  auto one = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(one.has_value()) << one.error().message;
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].Id, buy);
  EXPECT_EQ((*one)[0].Amount, 0.25);
  EXPECT_EQ((*one)[0].Pending, 0.25);
  // The request for all pairs keeps the slash at the end of its path; the one for a pair adds both
  // symbols after it.
  EXPECT_THAT(fake_.Paths(), ElementsAre("open_orders/", "open_orders/BTC/EUR"));
  // A position of 0 means that the body starts with this text. With no field sorted before it, the
  // key comes first and the nonce second.
  EXPECT_EQ(fake_.Calls()[0].body.find("key=KEY&nonce="), 0u);
}

// Called without a query, ArchivedOrders asks for status "d" in a window that ends at the clock's
// time. 1512140400 less 1480604400 is 31536000 seconds, or 365 days, so the window runs from
// 2016-12-01 to 2017-12-01, both at 15:00 UTC.
TEST_F(ClientTest, ArchivedOrdersAskForTheExecutedOrdersOfTwelveMonths) {
  const std::string id = fake_.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  fake_.Fill(id);
  auto archive = client_.ArchivedOrders("BTC", "EUR");
  ASSERT_TRUE(archive.has_value()) << archive.error().message;
  ASSERT_EQ(archive->size(), 1u);
  EXPECT_EQ((*archive)[0].Id, id);
  EXPECT_EQ((*archive)[0].Amount, 0.5);
  EXPECT_EQ((*archive)[0].Price, 7000);
  EXPECT_EQ((*archive)[0].Symbol2, "EUR");
  const auto call = fake_.Calls().at(0);
  EXPECT_EQ(call.path, "archived_orders/BTC/EUR");
  EXPECT_EQ(call.Value("status"), "d");
  EXPECT_EQ(call.Value("dateTo"), "1512140400");
  EXPECT_EQ(call.Value("dateFrom"), "1480604400");
}

// The query leaves its first field unset and gives the last-trade time as its second, 3600 seconds
// before the clock's 1512140400. The form then carries lastTxDateFrom and lastTxDateTo, while
// status and dateFrom read as empty. Asking for status "d" here would lose the order that was
// cancelled after a partial fill.
TEST_F(ClientTest, ArchivedOrdersByLastTradeAskForEveryStatusSinceThatTime) {
  const std::string done = fake_.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  const std::string half = fake_.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.50000000");
  fake_.Fill(done);
  fake_.CancelInPart(half, "0.2");
  auto archive =
      client_.ArchivedOrders("BTC", "EUR", cexio::ArchiveQuery{std::nullopt, 1512136800});
  ASSERT_TRUE(archive.has_value()) << archive.error().message;
  ASSERT_EQ(archive->size(), 2u);
  // The order cancelled in part was added second and comes first in the reply; the client keeps
  // the reply's order.
  EXPECT_EQ((*archive)[0].Status, "cd");
  EXPECT_EQ((*archive)[1].Status, "d");
  EXPECT_EQ((*archive)[1].LastTxTime, "2017-12-01T15:00:00.361Z");
  const auto call = fake_.Calls().at(0);
  EXPECT_EQ(call.Value("status"), "");
  EXPECT_EQ(call.Value("dateFrom"), "");
  EXPECT_EQ(call.Value("lastTxDateFrom"), "1512136800");
  EXPECT_EQ(call.Value("lastTxDateTo"), "1512140400");
}

// Fractions of a second are dropped, so 15:00:00.361 and 15:00:00 give the same number, and a time
// without the Z still counts as UTC. A date that does not exist, a space instead of the T, an
// offset such as +02:00 and an empty text give no value. An offset is refused, not converted. The
// epoch gives 0, which is a real time and must not be confused with no value.
TEST(ArchiveSeconds, ReadsTheArchivesTimesAsUtc) {
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"2017-12-01T15:00:00.361Z", 1512140400}, {"2017-12-01T15:00:00Z", 1512140400},
      {"2017-12-01T15:00:00", 1512140400},      {"1970-01-01T00:00:00.000Z", 0},
      {"2017-02-30T15:00:00Z", std::nullopt},   {"2017-12-01 15:00:00", std::nullopt},
      {"2017-12-01T15:00:00+02:00", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cexio::ArchiveSeconds(c.text), c.seconds) << c.text;
}

// "time" comes as milliseconds in a string (open orders), as a number (the placing reply) and as
// ISO text (the archive); anything else is left unread without refusing the order.
TEST(DecodeOrder, KeepsWhenCexIoTookTheOrderInEitherForm) {
  // Milliseconds are cut to whole seconds: 1512054972480 gives 1512054972. Time keeps the text
  // even when no seconds can be made of it, as with "soon" or with 12345678901234567890, which is
  // beyond a signed 64-bit integer. A number with a fraction, a null or an object leaves Time
  // empty.
  const struct {
    const char* time;  // the member's JSON; null: no "time"
    const char* kept;
    // What TakenSeconds must give for the decoded order. "0" gives 0, not an empty value.
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {R"("1512054972480")", "1512054972480", 1512054972},
      {"1512054972480", "1512054972480", 1512054972},
      {R"("2017-12-01T14:59:00.356Z")", "2017-12-01T14:59:00.356Z", 1512140340},
      {R"("2017-12-01T14:59:00")", "2017-12-01T14:59:00", 1512140340},
      {R"("0")", "0", 0},
      {R"("12345678901234567890")", "12345678901234567890", std::nullopt},
      {R"("soon")", "soon", std::nullopt},
      {R"("")", "", std::nullopt},
      {"1512054972.48", "", std::nullopt},
      {"null", "", std::nullopt},
      {"{}", "", std::nullopt},
      {nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    // The other members are fixed and readable, so a failure can come from "time" alone. A null
    // pointer leaves the member out of the body, while the text "null" sends a JSON null; both
    // must end with an empty Time.
    const std::string body = std::string(R"({"id": "1", "type": "buy", "price": "7000", )") +
                             R"("amount": "0.5")" +
                             (c.time != nullptr ? std::string(R"(, "time": )") + c.time : "") +
                             "}";
    const auto order = cexio::DecodeOrder(body);
    ASSERT_TRUE(order.has_value()) << body << ": " << order.error().message;
    EXPECT_EQ(order->Time, c.kept) << body;
    EXPECT_EQ(cexio::TakenSeconds(*order), c.seconds) << body;
  }
}

// TakenSeconds must work on both lists, although open orders and the archive write the time
// differently. The placing time is given in milliseconds and falls at 14:59:00, a minute before
// the clock's start; FillAt takes the order's own taken and last-trade times in seconds, 14:00:00
// and 15:00:00.
TEST_F(ClientTest, OpenOrdersAndTheArchiveTellWhenEachOrderWasTaken) {
  fake_.SetPlacingTime(1512140340000);
  const std::string open = fake_.AddOpenOrder("BTC", "EUR", "sell", "7350", "0.50000000");
  const std::string done = fake_.AddOpenOrder("BTC", "EUR", "buy", "7000", "0.50000000");
  fake_.FillAt(done, 1512136800, 1512140400);
  const auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].Id, open);
  EXPECT_EQ(cexio::TakenSeconds((*all)[0]), 1512140340);
  const auto archive =
      client_.ArchivedOrders("BTC", "EUR", cexio::ArchiveQuery{std::nullopt, 1512136800});
  ASSERT_TRUE(archive.has_value()) << archive.error().message;
  ASSERT_EQ(archive->size(), 1u);
  EXPECT_EQ(cexio::TakenSeconds((*archive)[0]), 1512136800);
  EXPECT_EQ(cexio::ArchiveSeconds((*archive)[0].LastTxTime), 1512140400);
}

// The client reads the currency limits first, then asks for the archive of each listed pair and
// joins the lists. The LTC order is added and filled first but comes last in the result, because
// the order of the pairs decides. ETH/EUR has no orders and adds nothing. The single connection
// shows that the four requests reuse it.
TEST_F(ClientTest, ArchivedOrdersAllVisitsEveryPairOnOneConnection) {
  fake_.SetPairs({{"BTC", "USD"}, {"ETH", "EUR"}, {"LTC", "EUR"}});
  const std::string ltc = fake_.AddOpenOrder("LTC", "EUR", "sell", "300", "2.00000000");
  const std::string btc = fake_.AddOpenOrder("BTC", "USD", "buy", "7000", "0.10000000");
  fake_.Fill(ltc);
  fake_.Fill(btc);
  auto all = client_.ArchivedOrdersAll();
  ASSERT_TRUE(all.has_value()) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  // Pairs in the order of the currency limits.
  EXPECT_EQ((*all)[0].Id, btc);
  EXPECT_EQ((*all)[1].Id, ltc);
  EXPECT_THAT(fake_.Paths(), ElementsAre("currency_limits", "archived_orders/BTC/USD",
                                         "archived_orders/ETH/EUR", "archived_orders/LTC/EUR"));
  EXPECT_EQ(fake_.Server().Connections(), 1u);
}

// BTC/USD has already given an order when ETH/USD fails, yet the caller gets the error and no
// partial list. ETH/USD being the last path also shows that reading stops there, since the fake's
// default pairs end with an LTC pair.
TEST_F(ClientTest, ArchivedOrdersAllFailsWholeOnAFailingPair) {
  fake_.Fill(fake_.AddOpenOrder("BTC", "USD", "buy", "7000", "0.10000000"));
  fake_.Override("archived_orders/ETH/USD", FakeCexIo::ErrorReply("Rate limit exceeded"));
  auto all = client_.ArchivedOrdersAll();
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().message, "Rate limit exceeded");
  EXPECT_EQ(fake_.Paths().back(), "archived_orders/ETH/USD");
}

TEST_F(ClientTest, CancelOrderSendsTheIdAndReportsOnlyErrorReplies) {
  const std::string id = fake_.AddOpenOrder("BTC", "EUR", "buy", "6900", "0.25000000");
  ASSERT_TRUE(client_.CancelOrder(id).has_value());
  EXPECT_THAT(fake_.OpenOrders(), IsEmpty());
  EXPECT_EQ(fake_.Calls().at(0).path, "cancel_order/");
  EXPECT_EQ(fake_.Calls().at(0).Value("id"), id);
  // The first call removed the order, so the same id is now unknown to the fake. The error reply
  // keeps its text and is marked refused: CEX.IO answered and said no.
  auto missing = client_.CancelOrder(id);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "Error: Order not found");
  EXPECT_TRUE(missing.error().refused);
  // The reply of a cancellation is not decoded: a page that is no JSON is no error.
  fake_.Override("cancel_order/", FakeCexIo::HtmlPage(200));
  EXPECT_TRUE(client_.CancelOrder("1").has_value());
}

// The presence of a top-level "error" member decides, not its value. A string becomes the message;
// an object, a number or a null gives an empty message but is still a refusal. Of duplicate
// members the last one counts. An "error" inside an item of a list is just an unknown member of
// that order.
TEST_F(ClientTest, ErrorReplyRule) {
  const struct {
    const char* body;
    bool error;
    const char* text;
  } cases[] = {
      {R"({"error": "Invalid API key"})", true, "Invalid API key"},
      {R"({"error": {"code": 1}})", true, ""},
      {R"({"error": 5})", true, ""},
      {R"({"error": null})", true, ""},
      {R"({"error": "first", "error": "last"})", true, "last"},
      {R"([{"id": "1", "type": "buy", "price": "1", "amount": "1", "error": "not an error"}])",
       false, ""},
      {"[]", false, ""},
  };
  for (const auto& c : cases) {
    // The override holds for one reply, so no case leaks into the next.
    fake_.OverrideOnce("open_orders/", FakeCexIo::Raw(c.body));
    auto orders = client_.OpenOrdersAll();
    if (!c.error) {
      // The message after << is built only when the check fails, so error() is not asked of a good
      // result.
      EXPECT_TRUE(orders.has_value()) << c.body << ": " << orders.error().message;
      continue;
    }
    ASSERT_FALSE(orders.has_value()) << c.body;
    EXPECT_EQ(orders.error().message, c.text) << c.body;
    EXPECT_TRUE(orders.error().refused) << c.body;
  }
  // The literal true, the documented reply to a cancellation, is no error either.
  fake_.OverrideOnce("cancel_order/", FakeCexIo::Raw("true"));
  EXPECT_TRUE(client_.CancelOrder("1").has_value());
}

// The decoder must name the member at fault and quote the body it came from. The two number forms
// are not interchangeable: an order wants its price inside a string and refuses 7000, while a book
// entry wants a bare number and refuses "7572.3".
TEST_F(ClientTest, BadRepliesGiveCleanErrors) {
  const std::string html = FakeCexIo::HtmlPage().body;
  const struct {
    const char* path;
    FakeResponse response;
    std::string error;  // exact, or the end of a json: message when decoderMessage
    // True where the JSON parser words the middle of the message. Then just the "json: " at the
    // start and the body at the end are compared; for the empty body that end is a colon and a
    // space.
    bool decoderMessage;
  } cases[] = {
      {"open_orders/", FakeCexIo::HtmlPage(), html, true},
      {"open_orders/", FakeCexIo::Raw("", 500), "", true},
      {"open_orders/", FakeCexIo::Raw(R"([{"id": "1", "price": "70)"),
       R"([{"id": "1", "price": "70)", true},
      {"open_orders/", FakeCexIo::Raw(R"([{"id": "1", "type": "buy", "amount": "1"}])"),
       R"(json: order: "price" is missing: [{"id": "1", "type": "buy", "amount": "1"}])", false},
      {"open_orders/", FakeCexIo::Raw(R"([{"id": 13837040}])"),
       R"(json: "id": want a string, got a number: [{"id": 13837040}])", false},
      {"open_orders/", FakeCexIo::Raw(R"({"ok": "ok"})"),
       R"(json: orders: want a list, got an object: {"ok": "ok"})", false},
      {"place_order/BTC/USD",
       FakeCexIo::Raw(R"({"id": "1", "type": "buy", "price": 7000, "amount": "1"})"),
       R"(json: "price": want a number inside a string, got a number: )"
       R"({"id": "1", "type": "buy", "price": 7000, "amount": "1"})",
       false},
      {"order_book/BTC/USD", FakeCexIo::Raw(R"({"bids": [["7572.3", "0.04"]], "asks": []})"),
       R"(json: "bids" entry item: want a number, got "7572.3": )"
       R"({"bids": [["7572.3", "0.04"]], "asks": []})",
       false},
      {"order_book/BTC/USD", FakeCexIo::Raw(R"({"bids": []})"),
       R"(json: order book: "asks" is missing: {"bids": []})", false},
      {"ticker/BTC/USD", FakeCexIo::Raw(R"({"last": "7621.7"})"),
       R"(json: ticker: "high" is missing: {"last": "7621.7"})", false},
      {"currency_limits", FakeCexIo::Raw(R"({"e": "currency_limits", "ok": "ok"})"),
       R"(json: currency limits: "data" is missing: {"e": "currency_limits", "ok": "ok"})", false},
      {"currency_limits", FakeCexIo::Raw(R"({"data": {"pairs": [{"symbol1": "BTC"}]}})"),
       R"(json: pair: "symbol2" is missing: {"data": {"pairs": [{"symbol1": "BTC"}]}})", false},
  };
  for (const auto& c : cases) {
    fake_.OverrideOnce(c.path, c.response);
    const std::string path = c.path;
    net::Error error;
    // The path selects the client call that will meet the override. A case with a new path needs
    // its own branch here, or no request is sent and error stays as it was built.
    if (path == "open_orders/") error = client_.OpenOrdersAll().error();
    if (path.starts_with("place_order/")) {
      error = client_.PlaceOrder("BTC", "USD", cexio::Side::Buy, 1, 1).error();
    }
    if (path.starts_with("order_book/")) error = client_.OrderBook("BTC", "USD").error();
    if (path.starts_with("ticker/")) error = client_.Ticker("BTC", "USD").error();
    if (path == "currency_limits") error = client_.CurrencyLimits().error();
    // A reply that cannot be read says nothing about what the exchange decided, so it must not
    // count as a refusal, whatever its HTTP status.
    EXPECT_FALSE(error.refused) << c.error;
    if (c.decoderMessage) {
      EXPECT_THAT(error.message, StartsWith("json: ")) << c.error;
      EXPECT_THAT(error.message, EndsWith(": " + c.error)) << c.error;
    } else {
      EXPECT_EQ(error.message, c.error);
    }
  }
}

// The slash, question mark, equals sign and hash are percent-encoded. Left as they are, the slash
// would add a path segment, the question mark would start a query and the hash would cut off the
// rest of the address.
TEST_F(ClientTest, SymbolsCannotLeaveTheirPathSegment) {
  auto ticker = client_.Ticker("BTC/USD?x=1", "#y");
  ASSERT_FALSE(ticker.has_value());
  EXPECT_THAT(fake_.Paths(), ElementsAre("ticker/BTC%2FUSD%3Fx%3D1/%23y"));
}

TEST_F(ClientTest, TransportErrorsCarryNoSecret) {
  // A reply that never comes ends at the request time limit.
  fake_.Override("open_orders/", FakeResponse::Silence());
  // A second client with short time limits, so that the silent reply ends the call quickly. It
  // shares the fixture's fake and clock.
  auto silent = Make(fake_.BaseUrl(), net::HttpOptions{milliseconds{2000}, milliseconds{300}, ""});
  auto orders = silent.OpenOrdersAll();
  ASSERT_FALSE(orders.has_value());
  EXPECT_FALSE(orders.error().refused);
  // The signature is taken from the request as the fake received it, because it differs with each
  // nonce and the client does not hand it out here.
  const std::string signature = fake_.Calls().back().Value("signature");
  for (const std::string& secret : {std::string(kSecret), signature, std::string("key=KEY")}) {
    EXPECT_THAT(orders.error().message, Not(HasSubstr(secret)));
  }
}

TEST(FakeCexIoChecks, RefusesABadSignatureAndAReusedNonce) {
  // A clock that never moves gives every request the same nonce.
  testsupport::TestClock frozen(sys_days{year{2017} / December / 1});
  // A fake and a clock of its own replace the fixture's, since this test needs a clock that stands
  // still and wrong credentials.
  FakeCexIo fake({kKey, kSecret, kUser});
  cexio::Client wrongSecret(fake.BaseUrl(), kKey, "WRONG", kUser, {}, frozen);
  // The signature fails first, but the fake still remembers the nonce. That is why the next
  // client, rightly signed and sending its first request, is told to increment it.
  EXPECT_EQ(wrongSecret.OpenOrdersAll().error().message, "Invalid Signature");
  cexio::Client again(fake.BaseUrl(), kKey, kSecret, kUser, {}, frozen);
  EXPECT_EQ(again.OpenOrdersAll().error().message, "Nonce must be incremented");
  EXPECT_THAT(fake.Problems(), ElementsAre("open_orders/: Invalid Signature",
                                           "open_orders/: Nonce must be incremented"));
  // The public data needs no credentials at all.
  cexio::Client open(fake.BaseUrl(), "", "", "");
  EXPECT_TRUE(open.CurrencyLimits().has_value());
  EXPECT_EQ(open.OpenOrdersAll().error().message, "Invalid API key");
}

}  // namespace
