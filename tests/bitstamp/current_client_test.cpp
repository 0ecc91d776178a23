// Today's client against the fake of today's Bitstamp over a real socket: each operation's method,
// path, form and X-Auth headers (the fake checks the signature by the exchange's rules), today's
// reply shapes, the reply's signature, error replies as refusals, and order requests sent at most
// once. A table of wrongly signed requests shows that the fake refuses what the exchange refuses.
#include "bitstamp/current_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bitstamp/auth.h"
#include "net/http.h"
#include "support/fake_bitstamp_current.h"
#include "support/test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeCurrentBitstamp;
using testsupport::FakeResponse;
using namespace std::chrono;

constexpr char kKey[] = "KEY";
constexpr char kSecret[] = "SECRET";

// Runs one client against one fake that share a point in time. Members are initialised in the
// order of their declaration: the clock first, then the fake, then the client, which needs the
// address of the one and the time of the other.
class CurrentClientTest : public ::testing::Test {
 protected:
  CurrentClientTest()
      : fake_({kKey, kSecret}),
        client_(fake_.BaseUrl(), kKey, kSecret, net::HttpOptions{}, clock_) {
    // Every reading moves the clock by one millisecond, so requests sent one after another get
    // growing timestamps. The test of fresh headers relies on this.
    clock_.StepOnEveryRead(milliseconds{1});
  }

  // Runs after each test of this fixture: no request may have been refused by the fake's own
  // checks, signature included. Replies set by an override do not count as problems, so tests of
  // error replies pass this too.
  void TearDown() override { EXPECT_THAT(fake_.Problems(), IsEmpty()); }

  // Starts at the fake's own time. The fake refuses timestamps more than 150 seconds away from it,
  // so a clock at the real time would fail every private request.
  testsupport::TestClock clock_{
      sys_time<milliseconds>(milliseconds{testsupport::kCurrentBitstampTimeMs})};
  FakeCurrentBitstamp fake_;
  bitstamp::CurrentClient client_;
};

TEST_F(CurrentClientTest, ReadsThePublicDataByPlainGets) {
  // Sets the last and the high price only. The opening price checked below is the fake's own
  // default.
  fake_.SetTicker("btceur", "7000.10", "7250.00");
  const auto ticker = client_.Ticker("btceur");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->Last, 7000.10);
  EXPECT_EQ(ticker->High, 7250);
  EXPECT_EQ(ticker->Open, 6940.94);
  const auto book = client_.OrderBook("btceur");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  const auto asks = client_.OrderBookSide("btceur", bitstamp::BookSide::Asks);
  ASSERT_TRUE(asks.has_value()) << asks.error().message;
  ASSERT_EQ(asks->size(), 2u);
  EXPECT_EQ((*asks)[0].Price(), 7684.90);
  const auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.method, "GET");
    // Header gives an empty string for a header that was not sent, so these two checks mean that
    // public reads carry neither credentials nor a content type.
    EXPECT_EQ(call.Header("X-Auth"), "");
    EXPECT_EQ(call.Header("Content-Type"), "");
  }
  EXPECT_EQ(calls[0].path, "/ticker/btceur/");
  EXPECT_EQ(calls[1].path, "/order_book/btceur/");
}

TEST_F(CurrentClientTest, SignsEveryPrivateRequestWithFreshHeaders) {
  // Placed directly in the fake, not through the client, so it does not appear among the recorded
  // calls. It gives CancelOrder something to cancel.
  const std::string id = fake_.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  ASSERT_TRUE(client_.GetOpenOrders().has_value());
  ASSERT_TRUE(client_.GetOpenOrdersEx("btceur").has_value());
  ASSERT_TRUE(client_.BuyLimitOrder("btceur", 0.01, 6800).has_value());
  ASSERT_TRUE(client_.SellLimitOrder("btceur", 0.01, 7350).has_value());
  ASSERT_TRUE(client_.CancelOrder(id).has_value());
  ASSERT_TRUE(client_.GetUserTransactions().has_value());
  ASSERT_TRUE(client_.GetUserTransactionsEx("btceur").has_value());
  const auto calls = fake_.Calls();
  std::vector<std::string> requests;
  std::set<std::string> nonces;
  std::int64_t lastTimestamp = 0;
  for (const auto& call : calls) {
    // Joins method, path and body with spaces. A request without a body therefore ends in a space,
    // as the expected texts below do.
    requests.push_back(call.method + " " + call.path + " " + call.body);
    EXPECT_EQ(call.Header("X-Auth"), "BITSTAMP KEY");
    EXPECT_EQ(call.Header("X-Auth-Version"), "v2");
    // The content type must be there exactly when there is a body, since the fake refuses it on an
    // empty one and refuses a body without it.
    EXPECT_EQ(call.Header("Content-Type"),
              call.body.empty() ? "" : "application/x-www-form-urlencoded")
        << call.path;
    nonces.insert(call.Header("X-Auth-Nonce"));
    // Milliseconds of the client's clock, which moves one at every reading.
    const std::int64_t timestamp = std::stoll(call.Header("X-Auth-Timestamp"));
    // Strictly greater: two requests with the same timestamp would fail. Starting from 0 lets the
    // first request pass the same check.
    EXPECT_GT(timestamp, lastTimestamp);
    // A thousand readings would be needed to reach this bound, so it shows that the timestamp
    // comes from the test clock and is in milliseconds.
    EXPECT_LT(timestamp, testsupport::kCurrentBitstampTimeMs + 1000);
    lastTimestamp = timestamp;
  }
  // The forms hold only the order's own fields. Key, nonce and signature travel in headers, so
  // calls without parameters have an empty body.
  EXPECT_THAT(requests, ElementsAre("POST /open_orders/all/ ", "POST /open_orders/btceur/ ",
                                    "POST /buy/btceur/ amount=0.01&price=6800",
                                    "POST /sell/btceur/ amount=0.01&price=7350",
                                    "POST /cancel_order/ id=" + id, "POST /user_transactions/ ",
                                    "POST /user_transactions/btceur/ "));
  // The set drops duplicates, so equal sizes mean that no nonce was used twice.
  EXPECT_EQ(nonces.size(), calls.size());
}

TEST_F(CurrentClientTest, DecodesTodaysReplyShapes) {
  const std::string id = fake_.AddOpenOrder("btceur", 0, "6900.00", "0.25000000");
  // Filling 0.05 of 0.25 leaves 0.2 open. Amount must give this remainder, and AmountAtCreate the
  // original 0.25.
  fake_.Fill(id, "0.05");
  const auto open = client_.GetOpenOrders();
  ASSERT_TRUE(open.has_value()) << open.error().message;
  ASSERT_EQ(open->size(), 1u);
  const bitstamp::Order& order = (*open)[0];
  EXPECT_EQ(order.Id, id);
  EXPECT_EQ(order.Side(), "buy");
  EXPECT_EQ(order.Amount, 0.2);
  EXPECT_EQ(order.AmountAtCreate, 0.25);
  // Both members give the pair as "BTC/EUR", while a transaction further down names its market
  // "btceur".
  EXPECT_EQ(order.Market, "BTC/EUR");
  EXPECT_EQ(order.CurrencyPair, "BTC/EUR");
  const auto placed = client_.BuyLimitOrder("btceur", 0.01, 6800);
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_FALSE(placed->Id.empty());
  EXPECT_EQ(placed->Market, "BTC/EUR");
  EXPECT_EQ(placed->Price, 6800);
  EXPECT_EQ(placed->Amount, 0.01);
  const auto history = client_.GetUserTransactionsEx("btceur");
  ASSERT_TRUE(history.has_value()) << history.error().message;
  // Only the fill counts as a transaction. The buy order placed just above is still open and adds
  // nothing to the history.
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ((*history)[0].OrderId(), id);
  EXPECT_EQ((*history)[0].Market(), "btceur");
  EXPECT_EQ((*history)[0].Amount(), 0.05);
  EXPECT_EQ((*history)[0].Price(), 6900);
  EXPECT_EQ((*history)[0].Side(), "buy");
}

TEST_F(CurrentClientTest, TakesAReplyOnlyWhenItsSignatureIsRightOrAbsent) {
  // Builds a reply that is in order apart from its signature: "[]" is a valid empty list, so a
  // failure can only come from the header added here.
  const auto withSignature = [](std::string signature) {
    FakeResponse reply = FakeResponse::Json("[]");
    reply.headers.emplace_back("X-Server-Auth-Signature", std::move(signature));
    return reply;
  };
  // A signature of another request's nonce and timestamp.
  fake_.OverrideOnce("/open_orders/all/", withSignature(bitstamp::ReplySignature(
                                              "f93c979d-b00d-43a9-9b9c-fd4cd9547fa6",
                                              "1512140400000", "application/json", "[]", kSecret)));
  const auto wrong = client_.GetOpenOrders();
  // The secret, content type and body were right. Only the nonce and timestamp belong to another
  // request, and that must be enough to reject the reply.
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "bitstamp: the reply's signature is wrong");
  // A wrongly signed reply is not the exchange's word, so the error must not count as a refusal.
  EXPECT_FALSE(wrong.error().refused);
  // The fake's own signature, in whichever case.
  ASSERT_TRUE(client_.GetOpenOrders().has_value());
  // From here on the fake sends no signature header, and a reply without one is accepted.
  fake_.SignReplies(false);
  ASSERT_TRUE(client_.GetOpenOrders().has_value());
}

TEST_F(CurrentClientTest, ErrorRepliesAreRefusalsInTheExchangesWords) {
  // The message comes from the reason, be it a text or an object, or from response_explanation
  // when there is no reason. An object is written out as map[name:[items]].
  const struct {
    FakeResponse reply;
    const char* message;
    bool refused;
  } cases[] = {
      {FakeCurrentBitstamp::ErrorReply(R"("Invalid nonce")", "API0004", 403), "Invalid nonce",
       true},
      {FakeCurrentBitstamp::ErrorReply(R"("X-Auth-Timestamp header is out of boundaries")",
                                       "API0017", 403),
       "X-Auth-Timestamp header is out of boundaries", true},
      {FakeResponse::Json(R"({"status": "error", "reason": {"__all__": ["You have only 0.00 EUR)"
                          R"( available. Check your account balance for details."]},)"
                          R"( "response_code": "400.009"})",
                          400),
       "map[__all__:[You have only 0.00 EUR available. Check your account balance for details.]]",
       true},
      {FakeResponse::Json(R"({"status": "error", "response_code": "400.020",)"
                          R"( "response_explanation": "Provided order size is lower than)"
                          R"( minimum order value"})",
                          400),
       "Provided order size is lower than minimum order value", true},
  };
  for (const auto& c : cases) {
    // The override answers a single request and keeps the fake from placing the order. If the
    // client tried again, the second request would reach the fake's normal handling, and the open
    // order it left would show in the last check of this test.
    fake_.OverrideOnce("/buy/btceur/", c.reply);
    const auto placed = client_.BuyLimitOrder("btceur", 0.01, 6800);
    ASSERT_FALSE(placed.has_value()) << c.message;
    EXPECT_EQ(placed.error().message, c.message);
    // Refused tells the caller that the exchange turned the order down, so it surely does not
    // stand.
    EXPECT_EQ(placed.error().refused, c.refused) << c.message;
  }
  // A server failure leaves the outcome unknown.
  fake_.OverrideOnce("/buy/btceur/", FakeCurrentBitstamp::HtmlPage(502));
  const auto failed = client_.BuyLimitOrder("btceur", 0.01, 6800);
  ASSERT_FALSE(failed.has_value());
  // With status 502 the order may or may not have reached the exchange, so the caller must not
  // take this error for a refusal.
  EXPECT_FALSE(failed.error().refused);
  EXPECT_THAT(fake_.OpenOrders(), IsEmpty());
}

TEST_F(CurrentClientTest, SendsAnOrderRequestAtMostOnce) {
  // Both kinds of order request are tried: one that places an order and one that cancels it.
  for (const std::string path : {"/buy/btceur/", "/cancel_order/"}) {
    const std::string id = fake_.AddOpenOrder("btceur", 1, "7350.00", "0.01000000");
    const std::size_t before = fake_.Calls().size();
    // The request still arrives and is recorded, and only its reply is lost. To the client this
    // looks like a broken connection, which is where a client that resends by itself would do so.
    fake_.DropReplyOnce(path);
    net::Status sent;
    if (path == "/cancel_order/") {
      sent = client_.CancelOrder(id);
    } else if (auto placed = client_.BuyLimitOrder("btceur", 0.01, 6800); !placed) {
      sent = net::Fail(placed.error());
    }
    ASSERT_FALSE(sent.has_value()) << path;
    EXPECT_FALSE(sent.error().refused) << path;
    // Exactly one more call than before. A silent resend would make it two, and for a buy that
    // could mean two orders.
    EXPECT_EQ(fake_.Calls().size(), before + 1) << path;
  }
  // The connection after a lost reply serves the next request.
  EXPECT_TRUE(client_.GetOpenOrders().has_value());
}

// --- The fake refuses what Bitstamp refuses ---

using Headers = std::vector<net::HttpHeader>;

// What a case changes in what is signed (the signed parts, the key, the secret).
using SignedChange =
    std::function<void(bitstamp::AuthRequest&, std::string& key, std::string& secret)>;

// Removes every header of this name. The comparison is exact, upper and lower case included.
void Drop(Headers& headers, const std::string& name) {
  std::erase_if(headers, [&](const net::HttpHeader& h) { return h.name == name; });
}

// Changes the value of headers that are already there and adds none. The case that needs a content
// type without a body therefore appends the header itself.
void Set(Headers& headers, const std::string& name, const std::string& value) {
  for (auto& header : headers) {
    if (header.name == name) header.value = value;
  }
}

TEST(FakeCurrentBitstamp, RefusesEveryWronglySignedRequest) {
  // Kept as the full text because the reason is later looked for with its quotes on both sides.
  constexpr char kLate[] =
      "X-Auth-Timestamp header is out of boundaries, timestamp should be within 150 second "
      "timeframe";
  // Makes a change that replaces the timestamp. The limits are tested just past 150 seconds:
  // 1512140249000 and 1512140551000 each lie 151,000 ms from 1512140400000, one before it and one
  // after.
  const auto timestamp = [](const char* ms) {
    return SignedChange(
        [ms](bitstamp::AuthRequest& a, std::string&, std::string&) { a.timestamp = ms; });
  };
  // The text is captured by copy, since the parameter is gone by the time the change runs.
  const auto nonce = [](std::string text) {
    return SignedChange(
        [text](bitstamp::AuthRequest& a, std::string&, std::string&) { a.nonce = text; });
  };
  // A case can act at two points: "sign" changes what is signed, and "headers" edits the finished
  // headers after signing. An empty function leaves its step out.
  const struct {
    const char* name;
    SignedChange sign;
    std::function<void(Headers&)> headers;
    const char* reason;  // null: accepted
  } cases[] = {
      {"as documented", {}, {}, nullptr},
      {"no version",
       {},
       [](Headers& h) { Drop(h, "X-Auth-Version"); },
       "Missing authentication headers"},
      {"no nonce",
       {},
       [](Headers& h) { Drop(h, "X-Auth-Nonce"); },
       "Missing authentication headers"},
      {"version v1", {}, [](Headers& h) { Set(h, "X-Auth-Version", "v1"); }, "Invalid version"},
      {"another key",
       [](bitstamp::AuthRequest&, std::string& key, std::string&) { key = "K2"; },
       {},
       "API key not found"},
      {"no BITSTAMP prefix", {}, [](Headers& h) { Set(h, "X-Auth", kKey); }, "API key not found"},
      {"content type without a body",
       {},
       [](Headers& h) {
         h.push_back({"Content-Type", "application/x-www-form-urlencoded"});
       },
       "Content-Type header should not be present"},
      {"a body of another content type",
       [](bitstamp::AuthRequest& a, std::string&, std::string&) { a.body = "offset=1"; },
       [](Headers& h) { Set(h, "Content-Type", "application/json"); },
       "Content-Type header is not accepted"},
      {"a body without a content type",
       [](bitstamp::AuthRequest& a, std::string&, std::string&) { a.body = "offset=1"; },
       [](Headers& h) { Drop(h, "Content-Type"); }, "Content-Type header is not accepted"},
      {"timestamp in seconds", timestamp("1512140400"), {}, kLate},
      {"timestamp 151 s early", timestamp("1512140249000"), {}, kLate},
      {"timestamp 151 s late", timestamp("1512140551000"), {}, kLate},
      {"timestamp not a number", timestamp("now"), {}, "Invalid timestamp"},
      {"nonce in upper case", nonce("F93C979D-B00D-43A9-9B9C-FD4CD9547FA6"), {}, "Invalid nonce"},
      {"nonce too short", nonce("f93c979d"), {}, "Invalid nonce"},
      {"nonce used before", nonce("00000000-0000-4000-8000-000000000000"), {}, "Invalid nonce"},
      {"nonce no UUID4",
       nonce(std::string(36, 'a')),
       {},
       "nonce aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa is no lower-case UUID4"},
      {"wrong secret",
       [](bitstamp::AuthRequest&, std::string&, std::string& secret) { secret = "OTHER"; },
       {},
       "Invalid signature"},
      {"another host signed",
       [](bitstamp::AuthRequest& a, std::string&, std::string&) { a.host = "www.bitstamp.net"; },
       {},
       "Invalid signature"},
      {"another path signed",
       [](bitstamp::AuthRequest& a, std::string&, std::string&) { a.path = "/api/v2/x/"; },
       {},
       "Invalid signature"},
      {"another method signed",
       [](bitstamp::AuthRequest& a, std::string&, std::string&) { a.method = "GET"; },
       {},
       "Invalid signature"},
      {"signature in upper case",
       {},
       [](Headers& h) {
         // Only the case of the hex digits changes and the value stays right, so the refusal is
         // about the spelling alone.
         for (auto& header : h) {
           if (header.name != "X-Auth-Signature") continue;
           for (char& c : header.value) c = static_cast<char>(std::toupper(c));
         }
       },
       "signature is not lower-case hex"},
  };
  FakeCurrentBitstamp fake({kKey, kSecret});
  const std::string url = fake.BaseUrl() + "/open_orders/all/";
  // The fake listens on a local port, and the host that is signed must include it, so the host and
  // path are taken from the very address the request goes to.
  const bitstamp::AddressParts address = bitstamp::SplitAddress(url);
  net::HttpClient http;
  unsigned serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case its own nonce, the first's being the one "nonce used before" reuses.
    char fresh[37];
    // Gives 36 characters, which with the closing zero fill the 37 of the buffer. The first case
    // gets 00000000-0000-4000-8000-000000000000, so "as documented" has to stay first for the
    // reused nonce to have been seen. The 4 and the 8 mark the text as a version 4 UUID.
    std::snprintf(fresh, sizeof fresh, "%08x-0000-4000-8000-000000000000", serial++);
    bitstamp::AuthRequest sent{.method = "POST",
                               .host = address.host,
                               .path = address.path,
                               .query = "",
                               .body = "",
                               .nonce = fresh,
                               .timestamp = std::to_string(testsupport::kCurrentBitstampTimeMs)};
    std::string key = kKey;
    std::string secret = kSecret;
    // Starts as a copy, so whatever a case leaves alone is signed exactly as it is sent.
    bitstamp::AuthRequest signed_ = sent;
    if (c.sign) {
      c.sign(signed_, key, secret);
      // What is sent follows the change, except where the case signs something else.
      sent.body = signed_.body;
      // Body, nonce and timestamp are sent as signed, so those cases have a matching signature and
      // are refused for the value itself. Host, path and method are not copied back, so there the
      // signature covers something other than what is sent.
      sent.nonce = signed_.nonce;
      sent.timestamp = signed_.timestamp;
    }
    // A changed key goes into both the header and the signature, so that case fails on the unknown
    // key. A changed secret shows only in the signature.
    Headers headers =
        bitstamp::AuthHeaders(sent, key, bitstamp::AuthSignature(signed_, key, secret));
    // Comes after signing, so the signature still belongs to the headers as they were before the
    // edit.
    if (c.headers) c.headers(headers);
    net::HttpRequest request{"POST", url};
    request.headers = headers;
    request.body = sent.body;
    const auto response = http.Send(request);
    ASSERT_TRUE(response.has_value()) << response.error().message;
    if (c.reason == nullptr) {
      EXPECT_EQ(response->status, 200) << response->body;
      // An accepted request gets a reply signed exactly once.
      EXPECT_EQ(response->HeaderValues("X-Server-Auth-Signature").size(), 1u);
    } else {
      EXPECT_EQ(response->status, 403) << response->body;
      // The quotes make the reason match as a whole JSON string, so a longer text that merely
      // contains it does not pass.
      EXPECT_THAT(response->body, HasSubstr(std::string("\"") + c.reason + "\""));
    }
  }
  // The refused requests are the fake's problems; the accepted ones are not.
  EXPECT_EQ(fake.Problems().size(), std::size(cases) - 1);
}

}  // namespace
