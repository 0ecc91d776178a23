// The CEX.IO stand-in against the bot's own CEX.IO client over a real socket: every call the bot
// makes succeeds and decodes, the checks refuse what CEX.IO refuses in CEX.IO's words, and an
// order filled in parts reaches the archive the way the sell loop needs to answer it.
#include "sim/cexio/api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cexio/client.h"
#include "cexio/endpoint.h"
#include "model/cexio/adapter.h"
#include "model/cexio/sell_part.h"
#include "model/services.h"
#include "sim/cexio/wire.h"
#include "sim/event_log.h"
#include "sim/faults.h"
#include "sim/http_server.h"
#include "sim/venue_log.h"
#include "support/test_clock.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using namespace std::chrono;

// Whether a call succeeded, without its result.
template <class T>
net::Status Outcome(const net::Result<T>& result) {
  // Only the error is carried over, so calls with different result types fit in one table of
  // functions that return net::Status.
  if (!result) return std::unexpected(result.error());
  return {};
}

// The event log written to a temporary file, read back line by line.
class CapturedLog {
 public:
  // file_ is declared before log_, so the file is already open when log_ is built on it.
  CapturedLog() : file_(std::tmpfile()), log_(file_) {}
  // Closing a file from std::tmpfile also deletes it, so nothing is left behind after a test.
  ~CapturedLog() { std::fclose(file_); }
  sim::EventLog& Log() { return log_; }
  std::vector<std::string> Lines() const {
    // The log writes through the same stream, so switching to reading needs a repositioning call,
    // which the rewind provides. Reading on to the end of the file is what lets the log write
    // again without another one, and it leaves the position at the end, where new events belong.
    std::rewind(file_);
    std::vector<std::string> lines;
    std::string line;
    // An int rather than a char, so that EOF stays distinct from each byte value.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
      // Only a newline completes a line; text after the last newline is not returned.
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    return lines;
  }

 private:
  std::FILE* file_;
  sim::EventLog log_;
};

// The stand-in as the simulator serves it: its HTTP server on an io_context thread of its own,
// and its venue's events written to the event log.
class CexioApiTest : public ::testing::Test {
 protected:
  // The initialisers run in the order the members are declared: context_ needs io_, log_ and
  // faults_, api_ needs context_, and client_ asks server_ for its address. The thread starts
  // last, in the body, when all the members it touches exist. The seed is fixed, so runs start
  // from the same venue options.
  CexioApiTest()
      : context_{io_, log_.Log(), faults_, sim::VenueOptions{.seed = 7, .speed = 0}},
        api_(sim::MakeCexio(context_)),
        server_(
            io_, [this](const sim::Request& request) { return Handle(request); },
            sim::HttpServerOptions{.name = "CEX.IO"}),
        client_(Client(sim::cexio::kDemoSecret)) {
    // The listener is attached before the thread runs, so no request can be handled while its
    // events would still go unlogged.
    sim::LogVenueEvents(api_->GetVenue(), log_.Log());
    thread_ = std::thread([this] { io_.run(); });
  }

  // stop() makes run() return, and the join waits for a request still being handled. Both must
  // happen before the members are destroyed, because that thread uses api_ and mutex_, and because
  // destroying a std::thread that is still joinable ends the program.
  ~CexioApiTest() override {
    io_.stop();
    thread_.join();
  }

  // The stand-in answers on the server's thread; the test moves prices between requests. The
  // lock keeps the two apart.
  sim::Response Handle(const sim::Request& request) {
    // The mutex is not recursive: code that already holds it must not call Handle, SetPrice, Step
    // or Last, or it would block on itself. Some tests call Handle directly, without the socket,
    // and take the same lock.
    std::lock_guard lock(mutex_);
    return api_->Handle(request);
  }

  // Setting a price can trade as well as move the ticker: the tests below rely on a price under an
  // open buy filling the first part of it at once.
  void SetPrice(const std::string& key, double price) {
    std::lock_guard lock(mutex_);
    api_->GetVenue().SetPrice(key, price, sim::Clock::now());
  }

  // Advances the venue once by hand. After SetPrice has filled the first part of a buy, one step
  // fills what is left of it.
  void Step() {
    std::lock_guard lock(mutex_);
    api_->GetVenue().Step(sim::Clock::now());
  }

  // The number is copied out under the lock. Tests derive their limit prices from it, so they stay
  // on the intended side of the market whatever the starting price is.
  double Last(const std::string& key) {
    std::lock_guard lock(mutex_);
    return api_->GetVenue().TickerOf(key).last;
  }

  // The same path that Exports appends to the address it is given, so client_ talks to the address
  // the bot would be told to use.
  std::string Url() const { return server_.BaseUrl() + "/api/"; }

  // The constructor uses this to build client_, so server_ has to be built before it. The clock is
  // a parameter because the client's nonces follow it: a clock in the past gives nonces below
  // those already taken.
  cexio::Client Client(const std::string& secret, net::Clock& clock = net::SystemClock()) {
    return cexio::Client(Url(), sim::cexio::kDemoKey, secret, sim::cexio::kDemoUserName, {}, clock);
  }

  // The events of one kind that the stand-in wrote.
  std::vector<std::string> Events(const std::string& event) const {
    std::vector<std::string> found;
    for (const std::string& line : log_.Lines()) {
      // The closing quote is part of the search text, so a longer event name that merely begins
      // with the wanted one does not match.
      if (line.find(R"("event":")" + event + '"') != std::string::npos) found.push_back(line);
    }
    return found;
  }

  // Declaration order is also lifetime order. Members are destroyed in reverse, so server_ and
  // api_ go before the log, the faults and the io_context they were built on.
  boost::asio::io_context io_;
  CapturedLog log_;
  sim::Faults faults_{0, 1};
  sim::Context context_;
  std::unique_ptr<sim::ExchangeApi> api_;
  // Guards api_ with its venue, and context_ once the thread runs.
  std::mutex mutex_;
  sim::HttpServer server_;
  cexio::Client client_;
  std::thread thread_;
};

TEST_F(CexioApiTest, NamesItselfAndPointsTheBotAtItsApi) {
  EXPECT_EQ(api_->Name(), "CEX.IO");
  // The path is appended to the address as it stands, so the address is passed without a trailing
  // slash.
  EXPECT_THAT(api_->Exports("http://127.0.0.1:4000"),
              ElementsAre(std::pair<std::string, std::string>{"DIPHARVESTER_CEXIO_REST",
                                                              "http://127.0.0.1:4000/api/"}));
  // The order of the bot's prompts.
  const auto credentials = api_->Credentials();
  // An assertion rather than an expectation, because the next lines index the list.
  ASSERT_THAT(credentials, SizeIs(3));
  EXPECT_EQ(credentials[0].first, "API key");
  EXPECT_EQ(credentials[1].first, "API secret");
  EXPECT_EQ(credentials[2].first, "CEX.IO username");
}

TEST_F(CexioApiTest, PublicDataDecodes) {
  auto pairs = client_.CurrencyLimits();
  ASSERT_TRUE(pairs) << pairs.error().message;
  std::vector<std::string> names;
  for (const auto& pair : *pairs) names.push_back(pair.Symbol1 + "/" + pair.Symbol2);
  EXPECT_THAT(names, ElementsAre("BTC/USD", "BTC/EUR", "ETH/USD", "ETH/EUR", "ETH/BTC", "LTC/EUR"));
  // Index 1 is BTC/EUR, as the list checked just above shows. Its minimum of 0.01 is the one
  // quoted by the refusal of an order that is too small.
  EXPECT_EQ(pairs->at(1).MinLotSize, 0.01);
  EXPECT_GT(pairs->at(1).MaxPrice, pairs->at(1).MinPrice);

  auto ticker = client_.Ticker("BTC", "EUR");
  ASSERT_TRUE(ticker) << ticker.error().message;
  EXPECT_GT(ticker->Last, 0);
  EXPECT_GE(ticker->High, ticker->Last);
  EXPECT_LE(ticker->Bid, ticker->Ask);

  auto book = client_.OrderBook("BTC", "EUR");
  ASSERT_TRUE(book) << book.error().message;
  EXPECT_EQ(book->Pair, "BTC:EUR");
  ASSERT_THAT(book->Bids, Not(IsEmpty()));
  ASSERT_THAT(book->Asks, Not(IsEmpty()));
  // Strictly less: a best bid equal to the best ask would already be a trade, not two resting
  // orders.
  EXPECT_LT(book->Bids.front().Price(), book->Asks.front().Price());
  auto side = client_.OrderBookSide("ETH", "USD", cexio::BookSide::Asks);
  ASSERT_TRUE(side) << side.error().message;
  EXPECT_THAT(*side, Not(IsEmpty()));
}

TEST_F(CexioApiTest, PlacedOrdersAreListedAndCancelled) {
  // Ten percent under the market, so the buy rests instead of filling. It is rounded down to a
  // whole number, for example 9876.5 * 0.9 = 8888.85 becomes 8888, so that the price read back can
  // be compared exactly.
  const double below = Last("BTC-EUR") * 0.9;
  auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.02, std::floor(below));
  ASSERT_TRUE(placed) << placed.error().message;
  EXPECT_EQ(placed->Type, "buy");
  EXPECT_EQ(placed->Amount, 0.02);
  EXPECT_EQ(placed->Pending, 0.02);
  // The second order is on another pair, so that the list of one pair and the list of all pairs
  // must differ: one order against two.
  auto sell = client_.PlaceOrder("ETH", "USD", cexio::Side::Sell, 0.5, 9999);
  ASSERT_TRUE(sell) << sell.error().message;

  auto open = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_THAT(*open, SizeIs(1));
  EXPECT_EQ(open->at(0).Id, placed->Id);
  EXPECT_EQ(open->at(0).Symbol1, "BTC");
  EXPECT_EQ(open->at(0).Symbol2, "EUR");
  EXPECT_EQ(open->at(0).Price, std::floor(below));
  auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_THAT(*all, SizeIs(2));

  ASSERT_TRUE(client_.CancelOrder(placed->Id));
  open = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(open);
  EXPECT_THAT(*open, IsEmpty());
  // Cancelled orders are not executed ones.
  auto archive = client_.ArchivedOrders("BTC", "EUR");
  ASSERT_TRUE(archive) << archive.error().message;
  EXPECT_THAT(*archive, IsEmpty());

  // Cancelling is not repeatable: the second attempt on the same id is an error, and refused marks
  // it as the venue's answer.
  const auto again = client_.CancelOrder(placed->Id);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().refused);
  EXPECT_EQ(again.error().message, "Error: Order not found");

  // The refused second cancel adds a refused event and no second cancelled one, hence two placed,
  // one cancelled and one refused.
  EXPECT_THAT(Events("placed"), SizeIs(2));
  EXPECT_THAT(Events("cancelled"), ElementsAre(HasSubstr(placed->Id)));
  EXPECT_THAT(Events("refused"), ElementsAre(HasSubstr("Order not found")));
}

TEST_F(CexioApiTest, ABuyFilledInPartsIsAnsweredWithASell) {
  // Five percent under the market, so the order rests until the test moves the price. With a last
  // price of 10000 the buy stands at 9500, and the later move goes to 9450.
  const double price = std::floor(Last("BTC-EUR") * 0.95);
  auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.5, price);
  ASSERT_TRUE(placed) << placed.error().message;

  model::Services services;
  services.endpoints.Set(cexio::kRestEndpoint, Url());
  model::CexIoSellPart part(services);
  part.SetCredentials({sim::cexio::kDemoKey, sim::cexio::kDemoSecret, sim::cexio::kDemoUserName});
  // Read once before anything trades, so that the fill found later can only come from the price
  // move.
  auto before = part.FetchFills();
  ASSERT_TRUE(before) << before.error().message;
  EXPECT_THAT(*before, IsEmpty());

  // The first part: the order stays open with less pending, and is not executed yet.
  SetPrice("BTC-EUR", price - 50);
  auto open = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_THAT(*open, SizeIs(1));
  // Amount stays what was ordered; only Pending shrinks as parts are filled.
  EXPECT_EQ(open->at(0).Amount, 0.5);
  EXPECT_GT(open->at(0).Pending, 0);
  EXPECT_LT(open->at(0).Pending, 0.5);
  auto archive = client_.ArchivedOrders("BTC", "EUR");
  ASSERT_TRUE(archive);
  EXPECT_THAT(*archive, IsEmpty());

  // The last part: it leaves the open orders and the archive lists it whole at its price.
  Step();
  open = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(open);
  EXPECT_THAT(*open, IsEmpty());
  // As the loop asks in a pass: first whether the order that left the open list was executed,
  // which reads its pair's archive at once, then the fills, which that reading answers.
  auto executed = part.WereExecuted({model::PolledOrder{placed->Id, model::OrderSide::Buy,
                                                        "BTC-EUR", 0.5, price, std::string()}});
  // The answer holds one flag for each order asked about, in this case one.
  ASSERT_TRUE(executed) << executed.error().message;
  EXPECT_THAT(*executed, ElementsAre(true));
  auto fills = part.FetchFills();
  ASSERT_TRUE(fills) << fills.error().message;
  // The order was filled in two parts but is reported as one fill, carrying the whole 0.5. Two
  // fills here would make the loop place two sells.
  ASSERT_THAT(*fills, SizeIs(1));
  EXPECT_EQ(fills->at(0).orderId, placed->Id);
  EXPECT_EQ(fills->at(0).side, model::OrderSide::Buy);
  EXPECT_EQ(fills->at(0).market, "BTC-EUR");
  EXPECT_EQ(fills->at(0).amount, 0.5);
  // The price is the buy's own limit, not the market price 50 below it that triggered the trade.
  EXPECT_EQ(fills->at(0).price, price);

  // The sell answers it; the bought BTC pays for it.
  auto sell = part.PlaceSell("BTC-EUR", fills->at(0).amount, price * 1.05);
  ASSERT_TRUE(sell) << sell.error().message;
  auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all);
  ASSERT_THAT(*all, SizeIs(1));
  // PlaceSell returns the id of the new order, which is how it is recognised in the open list.
  EXPECT_EQ(all->at(0).Id, *sell);
  EXPECT_EQ(all->at(0).Type, "sell");
}

TEST_F(CexioApiTest, RefusesAsCexIoDoes) {
  testsupport::TestClock past(sim::Clock::now() - hours(1));
  struct Case {
    const char* name;
    // The calls are stored, not made, while the table is built. They run in the loop, after the
    // first signed call below has set the nonce the stale client falls short of.
    std::function<net::Status()> call;
    const char* error;
  };
  auto wrongSecret = Client("not the secret");
  auto stale = Client(sim::cexio::kDemoSecret, past);
  // Each case passes the checks that come before the one it aims at. The order of 29 BTC is well
  // over the minimum and costs 29 * 30000 = 870000 EUR, so funds decide; the order of 0.001 BTC
  // costs only 30 EUR, so the minimum of 0.01 decides.
  const std::vector<Case> cases{
      {"wrong signature", [&] { return Outcome(wrongSecret.OpenOrdersAll()); },
       "Invalid Signature"},
      {"nonce below the last one", [&] { return Outcome(stale.OpenOrdersAll()); },
       "Nonce must be incremented"},
      {"insufficient funds",
       [&] { return Outcome(client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 29, 30000)); },
       "Error: Place order error: Insufficient funds."},
      {"below the minimum",
       [&] { return Outcome(client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.001, 30000)); },
       "Error: Place order error: Minimum order amount is 0.01 BTC."},
      {"unknown pair", [&] { return Outcome(client_.Ticker("BTC", "XYZ")); },
       "Invalid Symbols Pair"},
      {"unknown order", [&] { return client_.CancelOrder("99999999"); }, "Error: Order not found"},
  };
  // A first signed call, so that the stale client's nonces are below the last one.
  ASSERT_TRUE(client_.OpenOrdersAll());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Status status = c.call();
    ASSERT_FALSE(status);
    // The client must tell a refusal by the venue from a failed connection, so the flag is checked
    // along with the text.
    EXPECT_TRUE(status.error().refused);
    EXPECT_EQ(status.error().message, c.error);
  }
  // The wrong signature and the old nonce fail authentication and are logged as rejected. The
  // other four, the public ticker among them, get past it and are logged as refused.
  EXPECT_THAT(Events("rejected"), SizeIs(2));
  EXPECT_THAT(Events("refused"), SizeIs(4));
}

// Past the request limit a signed request is answered as CEX.IO answers it; public data is not
// counted.
TEST_F(CexioApiTest, RequestsBeyondTheLimitAreRefusedAsCexIoRefusesThem) {
  {
    // The server's thread is already running and reads the limit while it handles requests.
    std::lock_guard lock(mutex_);
    // Three requests in 600 seconds: the window far outlasts the test, so no earlier request can
    // drop out of it and make room.
    context_.cexioLimit = sim::RequestLimit{3, std::chrono::seconds(600)};
  }
  // Comes first on purpose: if public calls counted, this one would use up a place and the loop
  // would fail at i = 2.
  ASSERT_TRUE(client_.CurrencyLimits());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client_.OpenOrdersAll()) << i;
  auto over = client_.OpenOrdersAll();
  ASSERT_FALSE(over);
  EXPECT_THAT(over.error().message, HasSubstr("Rate limit exceeded"));
  EXPECT_TRUE(over.error().refused);
  EXPECT_THAT(Events("refused"), ElementsAre(HasSubstr("Rate limit exceeded")));
}

// The archive picks orders by the time of their last trade as well as of their placing.
TEST_F(CexioApiTest, ArchiveSelectsByTheTimeOfTheLastTrade) {
  const double price = std::floor(Last("BTC-EUR") * 0.95);
  auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.5, price);
  ASSERT_TRUE(placed) << placed.error().message;
  // This price fills the first part and the step below the rest, so the last trade happens about
  // now.
  SetPrice("BTC-EUR", price - 50);
  Step();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(sim::Clock::now().time_since_epoch())
          .count();
  // The second value is a lower bound, in seconds, on the time of the last trade; the first is
  // left unset. A margin of 60 seconds either way outweighs the rounding to whole seconds and the
  // time the test takes.
  auto recent = client_.ArchivedOrders("BTC", "EUR", cexio::ArchiveQuery{std::nullopt, now - 60});
  ASSERT_TRUE(recent) << recent.error().message;
  ASSERT_THAT(*recent, SizeIs(1));
  EXPECT_EQ(recent->at(0).Id, placed->Id);
  // The status of an order that was filled completely.
  EXPECT_EQ(recent->at(0).Status, "d");
  auto later = client_.ArchivedOrders("BTC", "EUR", cexio::ArchiveQuery{std::nullopt, now + 60});
  ASSERT_TRUE(later) << later.error().message;
  EXPECT_THAT(*later, IsEmpty());
}

TEST_F(CexioApiTest, AReusedNonceIsRefused) {
  // The request is put together by hand because the client takes a new nonce for each call and
  // could not send the same one twice.
  const std::string nonce = "1765843200000000001";
  const std::string body = "key=" + std::string(sim::cexio::kDemoKey) + "&nonce=" + nonce +
                           "&signature=" +
                           sim::cexio::Signature(nonce, sim::cexio::kDemoUserName,
                                                 sim::cexio::kDemoKey, sim::cexio::kDemoSecret);
  const sim::Request request{
      "POST", "/api/open_orders/", {{"Content-Type", "application/x-www-form-urlencoded"}}, body};
  // The two requests are identical to the byte and both correctly signed. The first uses up the
  // nonce, so the second can fail on nothing else.
  EXPECT_EQ(Handle(request).body, "[]");
  EXPECT_EQ(Handle(request).body, R"({"error":"Nonce must be incremented"})");
}

TEST_F(CexioApiTest, BadRequestsGetCexIoErrorsNeverACrash) {
  const std::string form = "application/x-www-form-urlencoded";
  struct Case {
    sim::Request request;
    unsigned status;
    const char* body;  // a part of it
  };
  // Two kinds of answer: a path the API does not have gets 404, while a known path with the wrong
  // method, body type or fields gets status 200 and an error object, so a caller has to read the
  // body to notice.
  const std::vector<Case> cases{
      {{"GET", "/api/no_such_thing"}, 404, "404 Not Found"},
      {{"GET", "/elsewhere"}, 404, "404 Not Found"},
      {{"GET", "/api/ticker/BTC"}, 404, "404 Not Found"},
      {{"POST", "/api/ticker/BTC/USD", {{"Content-Type", form}}}, 200, R"({"error":)"},
      {{"GET", "/api/open_orders/"}, 200, R"({"error":)"},
      {{"POST", "/api/open_orders/", {{"Content-Type", "application/json"}}, "{}"},
       200,
       R"({"error":)"},
      {{"POST", "/api/open_orders/", {{"Content-Type", form}}, "%%%&&=&key"},
       200,
       R"({"error":"API key is missing"})"},
      {{"POST", "/api/cancel_order/", {{"Content-Type", form}}, "key=nobody&nonce=1"},
       200,
       R"({"error":"Invalid API key"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.target);
    const sim::Response response = Handle(c.request);
    EXPECT_EQ(response.status, c.status);
    EXPECT_THAT(response.body, HasSubstr(c.body));
  }
  // Each case leaves exactly one rejected event, the unknown paths included.
  EXPECT_THAT(Events("rejected"), SizeIs(cases.size()));
}

TEST(CexioAuth, SignsTheNonceUserNameAndKey) {
  // The value CEX.IO's signing rule gives for these inputs, as the client tests know it.
  EXPECT_EQ(sim::cexio::Signature("1512140400000000000", "up123", "KEY", "SECRET"),
            "7B42E5D9B8A15EAC0BE6C3B4513AC8AB679E963631121061B97C1EE3651EF852");
  // Letter case does not matter in a hexadecimal signature, so a client may send it either way.
  EXPECT_TRUE(sim::cexio::SignatureMatches(
      "7b48a3f3f85fb28b6e118b763f66ab3a32e082bea8a0655dfed34c7cc73a5a74",
      "7B42E5D9B8A15EAC0BE6C3B4513AC8AB679E963631121061B97C1EE3651EF852"));
  // A correct beginning is not enough: the lengths have to agree too.
  EXPECT_FALSE(sim::cexio::SignatureMatches("7B48", "7B48A3F3"));
}

TEST(CexioAuth, NoncesMustGrow) {
  sim::cexio::NonceGuard nonces;
  EXPECT_TRUE(nonces.Take("100"));
  // Equal is refused as well as smaller: a nonce has to be strictly above the last one taken.
  EXPECT_FALSE(nonces.Take("100"));
  EXPECT_FALSE(nonces.Take("99"));
  EXPECT_TRUE(nonces.Take("101"));
  // Only plain decimal digits without a leading zero that fit in 64 bits count. A lenient parser
  // would read 102x as 102, above the last 101, and accept it.
  for (const char* bad : {"", "0101", "-5", "1e30", "102x", "99999999999999999999999"}) {
    EXPECT_FALSE(nonces.Take(bad)) << bad;
  }
  // The largest unsigned 64-bit value still counts. It also shows that the refused texts left the
  // last nonce alone: had the overflowing one been stored as the maximum, this would no longer be
  // above it.
  EXPECT_TRUE(nonces.Take("18446744073709551615"));
}

}  // namespace
