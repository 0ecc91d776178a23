// The CEX.IO stand-in speaking today's protocol (Spot Trading), against the bot's client of today
// over a real socket: every call of the bot is answered in today's shapes, orders are taken for
// the sub-account alone, a filled buy reaches the sell loop through the archive, and requests
// wrongly signed, for the main account, or beyond the request limit are refused as CEX.IO
// refuses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "cexio/current_client.h"
#include "cexio/endpoint.h"
#include "model/cexio/sell_part.h"
#include "model/services.h"
#include "net/http.h"
#include "sim/cexio/aggr_check.h"
#include "sim/exchange_api.h"
#include "sim/cexio/markets.h"
#include "sim/http_server.h"
#include "sim/venue_log.h"
#include "support/test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Whether a call succeeded, without its result.
template <class T>
net::Status Outcome(const net::Result<T>& result) {
  // Lets the refusal table hold calls that return orders, tickers or nothing under one function
  // type.
  if (!result) return std::unexpected(result.error());
  return {};
}

class CexioCurrentApiTest : public ::testing::Test {
 protected:
  // Naming the current generation in the context is what makes MakeCexio speak the newer protocol.
  // The members are built in the order they are declared, and client_ comes late because its
  // address is worked out from both api_ and server_.
  CexioCurrentApiTest()
      : events_(std::tmpfile()),
        log_(events_),
        context_{io_, log_, faults_, sim::VenueOptions{.seed = 7, .speed = 0},
                 sim::RequestLimit{}, net::ApiGeneration::current},
        api_(sim::MakeCexio(context_)),
        server_(
            io_, [this](const sim::Request& request) { return Handle(request); },
            sim::HttpServerOptions{"CEX.IO", {}, &log_}),
        client_(Client(sim::cexio::kDemoSecret)) {
    // Venue events and the server share one log, and the listener is in place before the thread
    // can handle a first request.
    sim::LogVenueEvents(api_->GetVenue(), log_);
    thread_ = std::thread([this] { io_.run(); });
  }
  // The order matters: the io thread may still write to the log until it is joined, so the file
  // under the log is closed last.
  ~CexioCurrentApiTest() override {
    io_.stop();
    thread_.join();
    std::fclose(events_);
  }

  // The stand-in answers on the server's thread; the test moves prices between requests.
  sim::Response Handle(const sim::Request& request) {
    // Held for the whole request, so a price change by the test falls before or after a request
    // and not in the middle of one.
    std::lock_guard lock(mutex_);
    return api_->Handle(request);
  }
  // Moving the price under an open buy starts filling it, so a test places its order before it
  // calls this.
  void SetPrice(const std::string& key, double price) {
    std::lock_guard lock(mutex_);
    api_->GetVenue().SetPrice(key, price, sim::Clock::now());
  }
  // Lets the venue go on with an order that a price change has filled only in part.
  void Step() {
    std::lock_guard lock(mutex_);
    api_->GetVenue().Step(sim::Clock::now());
  }
  double Last(const std::string& key) {
    std::lock_guard lock(mutex_);
    return api_->GetVenue().TickerOf(key).last;
  }

  std::string BaseUrl() const { return api_->Exports(server_.BaseUrl()).at(0).second; }

  // The default account is the demo sub-account, since orders for the main account are refused.
  // The clock supplies the request timestamps, so a clock in the past gives a client whose
  // requests are out of date.
  cexio::CurrentClient Client(std::string secret, std::string account = sim::cexio::kDemoSubAccount,
                              net::Clock& clock = net::SystemClock()) {
    return cexio::CurrentClient(BaseUrl(), sim::cexio::kDemoKey, std::move(secret),
                                std::move(account), {}, clock);
  }

  // Declared before log_, which writes to it, and closed by hand in the destructor because it is a
  // plain pointer.
  std::FILE* events_;
  // The 1 is a concurrency hint that tells Asio a single thread runs this context, which holds
  // here: only thread_ calls run().
  boost::asio::io_context io_{1};
  sim::EventLog log_;
  sim::Faults faults_{0, 1};
  // Changed by the request limit test while the server runs, so it is written under mutex_ from
  // then on.
  sim::Context context_;
  std::unique_ptr<sim::ExchangeApi> api_;
  std::mutex mutex_;
  sim::HttpServer server_;
  cexio::CurrentClient client_;
  std::thread thread_;
};

TEST_F(CexioCurrentApiTest, AsksForKeySecretAndSubAccountAndPointsAtTodaysApi) {
  const auto credentials = api_->Credentials();
  ASSERT_THAT(credentials, SizeIs(3));
  EXPECT_EQ(credentials[0].first, "API key");
  EXPECT_EQ(credentials[1].first, "API secret");
  // The older protocol asks for a user name in this place; the newer one needs the sub-account
  // that orders are placed for.
  EXPECT_EQ(credentials[2].first, "CEX.IO sub-account");
  EXPECT_EQ(api_->Exports("http://127.0.0.1:4000").at(0),
            (std::pair<std::string, std::string>{"DIPHARVESTER_CEXIO_REST",
                                                 "http://127.0.0.1:4000/api/spot/"}));
}

TEST_F(CexioCurrentApiTest, AnswersEveryCallOfTheBotInTodaysShapes) {
  const auto pairs = client_.CurrencyLimits();
  ASSERT_TRUE(pairs) << pairs.error().message;
  std::vector<std::string> names;
  for (const auto& pair : *pairs) names.push_back(pair.Symbol1 + "-" + pair.Symbol2);
  EXPECT_THAT(names, ElementsAre("BTC-USD", "BTC-EUR", "ETH-USD", "ETH-EUR", "ETH-BTC", "LTC-EUR"));
  // Index 1 is BTC-EUR by the order checked above.
  EXPECT_EQ(pairs->at(1).MinLotSize, 0.01);
  EXPECT_GT(pairs->at(1).MinValue, 0);
  EXPECT_GE(pairs->at(1).PricePrecision, 0);
  const auto ticker = client_.Ticker("BTC", "EUR");
  ASSERT_TRUE(ticker) << ticker.error().message;
  EXPECT_GT(ticker->Last, 0);
  EXPECT_GE(ticker->High, ticker->Last);
  const auto bids = client_.OrderBookSide("BTC", "EUR", cexio::BookSide::Bids);
  ASSERT_TRUE(bids) << bids.error().message;
  // Asserted on the result's content as well as its success, since an empty side would also decode
  // without an error.
  ASSERT_FALSE(bids->empty());

  // Ten percent under the market keeps the buy open for the listing and cancelling below, and the
  // whole number avoids rounding on the way through text.
  const double price = std::floor(Last("BTC-EUR") * 0.9);
  const auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.02, price);
  ASSERT_TRUE(placed) << placed.error().message;
  EXPECT_EQ(placed->Type, "buy");
  // The client makes up an id of its own for the order and remembers the last one; the answer has
  // to carry the same id back.
  EXPECT_EQ(placed->ClientOrderId, client_.LastClientOrderId());
  const auto all = client_.OpenOrdersAll();
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_THAT(*all, SizeIs(1));
  EXPECT_EQ(all->at(0).Id, placed->Id);
  EXPECT_EQ(all->at(0).Amount, 0.02);
  EXPECT_EQ(all->at(0).Pending, 0.02);
  EXPECT_GT(all->at(0).CreatedMs, 0);
  const auto one = client_.OpenOrders("BTC", "EUR");
  ASSERT_TRUE(one) << one.error().message;
  EXPECT_THAT(*one, SizeIs(1));
  const auto byClient = client_.OrderByClientId(client_.LastClientOrderId());
  // Two layers: the outer result says whether the question was answered, the inner optional
  // whether such an order exists. Both are checked before the order is read.
  ASSERT_TRUE(byClient && *byClient);
  EXPECT_EQ((*byClient)->Id, placed->Id);
  // An id that was not used is no error: the call succeeds with an empty optional. A caller can
  // thus tell an order that did not arrive from a question that got no answer.
  const auto unknown = client_.OrderByClientId("never given");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->has_value());

  ASSERT_TRUE(client_.CancelOrder(placed->Id));
  const auto none = client_.OpenOrdersAll();
  ASSERT_TRUE(none);
  EXPECT_THAT(*none, IsEmpty());
  // Times are in milliseconds, so the page starts one second before the order was created.
  const auto archive = client_.ArchivePage(all->at(0).CreatedMs - 1000, 0);
  ASSERT_TRUE(archive) << archive.error().message;
  // The cancelled order is listed here with status c, whereas ArchivedOrders in the older
  // protocol's test leaves it out. Being in this archive therefore does not mean an order was
  // executed; the status has to be read.
  ASSERT_THAT(*archive, SizeIs(1));
  EXPECT_EQ(archive->at(0).Status, "c");
  // An order can still be looked up by its id after it has left the open list.
  const auto byId = client_.OrderById(placed->Id);
  ASSERT_TRUE(byId && *byId);
  EXPECT_EQ((*byId)->Status, "c");
  // The order still exists in the archive, yet cancelling it again is refused as not found,
  // because only open orders can be cancelled.
  const auto again = client_.CancelOrder(placed->Id);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().refused);
  EXPECT_EQ(again.error().message, "Order not found");
}

TEST_F(CexioCurrentApiTest, AFilledBuyIsAnsweredWithASellForTheSubAccount) {
  const double price = std::floor(Last("BTC-EUR") * 0.95);
  const auto placed = client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 0.5, price);
  ASSERT_TRUE(placed) << placed.error().message;

  model::Services services;
  // The generation and the address are both set before the part is made from these services.
  services.api = net::ApiGeneration::current;
  services.endpoints.Set(cexio::kRestEndpoint, BaseUrl());
  const auto part = model::MakeCexIoSellPart(services);
  part->SetCredentials({sim::cexio::kDemoKey, sim::cexio::kDemoSecret, sim::cexio::kDemoSubAccount});
  // Kept for later: after the fill, WereExecuted is asked about exactly the orders seen open here,
  // as a polling loop would do it.
  const auto open = part->FetchOpen();
  ASSERT_TRUE(open) << open.error().message;
  ASSERT_THAT(*open, SizeIs(1));
  // Nothing has traded yet, so an order that is merely open must not show up as a fill.
  const auto before = part->FetchFills();
  ASSERT_TRUE(before) << before.error().message;
  EXPECT_THAT(*before, IsEmpty());

  // The venue fills the buy in parts once the price falls through it.
  SetPrice("BTC-EUR", price - 50);
  // The price change alone leaves part of the buy pending; this step completes it, which is why
  // the open list is empty next.
  Step();
  const auto after = part->FetchOpen();
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_THAT(*after, IsEmpty());
  // An order missing from the open list may have been executed or cancelled, and only this call
  // tells which.
  const auto executed = part->WereExecuted(*open);
  ASSERT_TRUE(executed) << executed.error().message;
  EXPECT_THAT(*executed, ElementsAre(true));
  const auto fills = part->FetchFills();
  ASSERT_TRUE(fills) << fills.error().message;
  // One fill for the whole 0.5 although it traded in parts, so that one sell answers it.
  ASSERT_THAT(*fills, SizeIs(1));
  EXPECT_EQ(fills->at(0).orderId, placed->Id);
  EXPECT_EQ(fills->at(0).side, model::OrderSide::Buy);
  EXPECT_EQ(fills->at(0).amount, 0.5);
  // The buy's limit price, not the lower market price that set off the trade.
  EXPECT_EQ(fills->at(0).price, price);

  // Five percent above the buy price: 9500 would give 9975, over the market, so the sell stays
  // open and can be found in the list.
  const auto sell = part->PlaceSell("BTC-EUR", 0.5, price * 1.05);
  ASSERT_TRUE(sell) << sell.error().message;
  const auto listed = client_.OpenOrdersAll();
  ASSERT_TRUE(listed);
  ASSERT_THAT(*listed, SizeIs(1));
  EXPECT_EQ(listed->at(0).Id, *sell);
  EXPECT_EQ(listed->at(0).Type, "sell");
}

TEST_F(CexioCurrentApiTest, RefusesWhatCexIoRefuses) {
  // Five minutes back is far outside the window, which is already exceeded at 31 seconds in the
  // header check below.
  testsupport::TestClock past(std::chrono::system_clock::now() - std::chrono::minutes(5));
  auto wrong = Client("not the secret");
  // No earlier call is needed to make this client stale: the timestamp is compared with the
  // present time, not with the last request as a nonce is.
  auto stale = Client(sim::cexio::kDemoSecret, sim::cexio::kDemoSubAccount, past);
  // The calls are kept as functions so that each runs under its own trace in the loop. They
  // capture the clients by reference, so the clients are declared before the table and outlive it.
  // The large buy would cost 29 * 30000 = 870000 EUR, more than the account holds.
  const struct {
    const char* name;
    std::function<net::Status()> call;
    const char* error;
  } cases[] = {
      {"wrong signature", [&] { return Outcome(wrong.OpenOrdersAll()); },
       "Authorization Failed: signature"},
      {"stale timestamp", [&] { return Outcome(stale.OpenOrdersAll()); },
       "Authorization Failed: timestamp out of window"},
      {"insufficient funds",
       [&] {
         return Outcome(
             client_.PlaceOrder("BTC", "EUR", cexio::Side::Buy, 29, 30000));
       },
       "Insufficient funds"},
      {"unknown pair",
       [&] { return Outcome(client_.Ticker("BTC", "XYZ")); },
       "Unknown pair"},
      {"unknown order", [&] { return client_.CancelOrder("99999999"); }, "Order not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Status status = c.call();
    ASSERT_FALSE(status);
    // Checked for each case, so that a failed connection cannot pass for a refusal.
    EXPECT_TRUE(status.error().refused);
    EXPECT_EQ(status.error().message, c.error);
  }
}

// The bot never sends an order without its sub-account; a request signed by hand does, and is
// refused in CEX.IO's words, the signature checked over the body's exact bytes.
TEST_F(CexioCurrentApiTest, RefusesOrdersOfTheMainAccount) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The body names no account, which is what makes it an order of the main account. It is
  // otherwise a complete limit buy, so nothing else should be what gets it refused.
  const std::string body =
      R"({"clientOrderId":"c1","currency1":"BTC","currency2":"EUR","side":"BUY",)"
      R"("orderType":"Limit","timeInForce":"GTC","amountCcy1":"0.02","price":"5000",)"
      R"("timestamp":)" + std::to_string(now) + "}";
  // The header takes whole seconds while the body carries milliseconds: 1700000000123 becomes
  // 1700000000.
  const std::string seconds = std::to_string(now / 1000);
  net::HttpClient http;
  // The two rounds show the order of the checks. With a valid signature the request gets as far as
  // the account rule and ends in 400; with a wrong one it stops at 401 and the account is not
  // mentioned.
  for (const bool signedRight : {true, false}) {
    net::HttpRequest request{"POST", BaseUrl() + "rest/do_my_new_order"};
    request.body = body;
    // The wrong signature is made over the body plus one space, while the body sent stays the
    // same. A single extra byte must be enough to fail, so the signature has to cover the text as
    // sent and not its parsed content.
    request.headers = {{"Content-Type", "application/json"},
                       {"X-AGGR-KEY", sim::cexio::kDemoKey},
                       {"X-AGGR-TIMESTAMP", seconds},
                       {"X-AGGR-SIGNATURE",
                        sim::cexio::AggrSignature("do_my_new_order", seconds,
                                                  signedRight ? body : body + " ",
                                                  sim::cexio::kDemoSecret)}};
    const auto response = http.Send(request);
    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_EQ(response->status, signedRight ? 400u : 401u);
    EXPECT_THAT(response->body, HasSubstr(signedRight
                                              ? "API orders from Main account are not allowed"
                                              : "Authorization Failed: signature"));
  }
  // Neither request may leave an order behind at the venue.
  EXPECT_THAT(api_->GetVenue().Orders(), IsEmpty());
}

// Past the request limit a signed request is refused; public data is not counted.
TEST_F(CexioCurrentApiTest, RequestsBeyondTheLimitAreRefused) {
  {
    // Needed because the running server reads the limit for requests on its own thread.
    std::lock_guard lock(mutex_);
    // The window of 600 seconds is much longer than the test, so the first three requests still
    // count when the fourth arrives.
    context_.cexioLimit = sim::RequestLimit{3, std::chrono::seconds(600)};
  }
  // A public call made after the limit is set; it must not use up one of the three places.
  ASSERT_TRUE(client_.CurrencyLimits());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client_.OpenOrdersAll()) << i;
  const auto over = client_.OpenOrdersAll();
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().refused);
  // The status says too many requests; the client's pipeline tells it so and slows down.
  EXPECT_THAT(over.error().message, HasSubstr("too many requests"));
}

TEST(CexioAggrCheck, SignsTheActionTimestampAndExactBody) {
  // Worked out with `printf 'get_my_orders1700000000{}' | openssl dgst -sha256 -hmac secret
  // -binary | base64`.
  EXPECT_EQ(sim::cexio::AggrSignature("get_my_orders", "1700000000", "{}", "secret"),
            "BAlPciNXBbvbBgvR3KiO8DoPV86lRPjnaxwpM0h6U/0=");
  // Signed for second 1700000000 and checked at 1700000010: ten seconds late is still accepted,
  // and nullopt means there is nothing to object to.
  const sim::cexio::AggrHeaders good{"KEY", "1700000000",
                                     sim::cexio::AggrSignature("get_my_orders", "1700000000", "{}",
                                                               "secret")};
  EXPECT_EQ(sim::cexio::CheckAggr(good, "get_my_orders", "{}", "KEY", "secret", 1700000010),
            std::nullopt);
  // Each case changes one thing from the good headers. 31 seconds late is out of the window, and a
  // timestamp in milliseconds is read as seconds far in the future. The last case turns one R into
  // r: base64 tells upper from lower case, unlike the hexadecimal signatures of the older
  // protocol.
  const struct {
    const char* name;
    sim::cexio::AggrHeaders headers;
    std::int64_t now;
    // Only a part of the message, compared with HasSubstr.
    const char* reason;
  } cases[] = {
      {"no signature", {"KEY", "1700000000", std::nullopt}, 1700000000, "headers missing"},
      {"another key", {"OTHER", "1700000000", good.signature}, 1700000000, "unknown key"},
      {"late", good, 1700000031, "timestamp out of window"},
      {"milliseconds", {"KEY", "1700000000000", good.signature}, 1700000000, "timestamp out"},
      {"lower case", {"KEY", "1700000000", "BAlPciNXBbvbBgvr3KiO8DoPV86lRPjnaxwpM0h6U/0="},
       1700000000, "signature"},
  };
  for (const auto& c : cases) {
    const auto failure = sim::cexio::CheckAggr(c.headers, "get_my_orders", "{}", "KEY", "secret",
                                                c.now);
    // Asserted first because the next line reads the reason out of the optional.
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_THAT(*failure, HasSubstr(c.reason)) << c.name;
  }
}

}  // namespace
