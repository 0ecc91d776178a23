// The control server's answers: the state of every venue and the notices, and moving a price.
#include "sim/control_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "net/json_value.h"

namespace {

using namespace std::chrono_literals;

// A JSON number may be held as a double or as a signed or unsigned integer, depending on how it
// was written: 8999.5 and 9000 can arrive as different types. A missing value or another type
// gives -1, which no check here expects, so the comparison fails instead of the test crashing.
double Number(const net::json::Value* value) {
  if (value == nullptr) return -1;
  if (const auto* d = std::get_if<double>(&value->data)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&value->data)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&value->data)) return static_cast<double>(*u);
  return -1;
}

// The placeholder for a missing or non-text value makes a failed comparison readable and avoids
// reading through a null pointer.
std::string Text(const net::json::Value* value) {
  const std::string* text = value ? value->AsText() : nullptr;
  return text ? *text : "<none>";
}

// There is no server and no thread here: tests hand requests straight to the control API, and the
// log goes to a buffer in memory.
struct Control : ::testing::Test {
  void SetUp() override { logFile = open_memstream(&logText, &logSize); }
  void TearDown() override {
    // Closing comes before freeing, because the stream still writes to the buffer and may move it
    // until it is closed. The buffer then belongs to the caller, who has to free it.
    std::fclose(logFile);
    std::free(logText);
  }
  std::string Log() {
    // open_memstream brings the pointer and the size up to date only on a flush or close, so
    // without this the text could be stale. The result is a copy and stays valid when the log
    // grows.
    std::fflush(logFile);
    return {logText, logSize};
  }

  std::FILE* logFile = nullptr;
  char* logText = nullptr;
  std::size_t logSize = 0;
  // BTC-EUR starts at 10000 with 5000 EUR to spend, which covers the largest use below: 9000 * 0.2
  // + 8000 * 0.1 = 2600.
  sim::Venue venue{"Bitstamp",
                   {{"BTC", "EUR", 10000, 2, 8, 0.001}},
                   {{"EUR", 5000}},
                   sim::VenueOptions{.speed = 0},
                   sim::Clock::now()};
};

TEST_F(Control, StateShowsOrdersFillsBalancesAndNotices) {
  sim::EventLog memoryLog(logFile);
  sim::PushoverApi pushover(memoryLog, 1);
  sim::ControlApi control({&venue}, &pushover, memoryLog);
  // Two buys on either side of the coming price: 8999.5 crosses the one at 9000 and leaves the one
  // at 8000 untouched.
  ASSERT_TRUE(venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.2).has_value());
  ASSERT_TRUE(venue.Place("BTC-EUR", sim::Side::buy, 8000, 0.1).has_value());
  // The message is form encoded, so the plus sign comes back as a space in the notices.
  pushover.Handle({"POST",
                   "/1/messages.json",
                   {},
                   std::string("token=") + sim::PushoverApi::kAppToken +
                       "&user=" + sim::PushoverApi::kUserKey + "&title=t&message=bought+it"});

  // The exchange is found whatever its letter case; the answer uses the venue's own spelling and
  // writes the price with two decimals.
  const sim::Response moved =
      control.Handle({"POST", "/price", {}, "exchange=bitstamp&market=BTC-EUR&price=8999.5"});
  EXPECT_EQ(moved.status, 200u);
  EXPECT_EQ(moved.body, R"({"exchange":"Bitstamp","market":"BTC-EUR","price":8999.50})");
  EXPECT_NE(
      Log().find(R"({"exchange":"Bitstamp","event":"price","market":"BTC-EUR","price":"8999.50"})"),
      std::string::npos);

  const sim::Response state = control.Handle({"GET", "/state"});
  ASSERT_EQ(state.status, 200u);
  auto json = net::json::Parse(state.body);
  ASSERT_TRUE(json.has_value()) << state.body;
  const auto& exchanges = *json->Find("exchanges")->AsArray();
  ASSERT_EQ(exchanges.size(), 1u);
  const auto& bitstamp = exchanges[0];
  EXPECT_EQ(Text(bitstamp.Find("exchange")), "Bitstamp");
  EXPECT_EQ(Number(bitstamp.Find("markets")->AsArray()->at(0).Find("last")), 8999.5);

  const auto& orders = *bitstamp.Find("orders")->AsArray();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(Number(orders[1].Find("price")), 9000);  // newest first
  // One price move fills half of the 0.2, so the order still counts as open with 0.1 done.
  EXPECT_EQ(Number(orders[1].Find("filled")), 0.1);
  EXPECT_EQ(Text(orders[1].Find("status")), "open");
  EXPECT_EQ(Text(orders[0].Find("status")), "open");
  // An order that is still open has no such field at all, rather than an empty one.
  EXPECT_EQ(orders[0].Find("done"), nullptr);

  const auto& fills = *bitstamp.Find("fills")->AsArray();
  ASSERT_EQ(fills.size(), 1u);
  // A fill refers to its order by id, here the buy at 9000.
  EXPECT_EQ(Number(fills[0].Find("order")), Number(orders[1].Find("id")));
  EXPECT_EQ(Number(fills[0].Find("amount")), 0.1);
  EXPECT_EQ(Text(fills[0].Find("side")), "buy");

  const auto* btc = bitstamp.Find("balances")->Find("BTC");
  ASSERT_NE(btc, nullptr);
  // The BTC bought by the partial fill can be used at once, before the order is complete.
  EXPECT_EQ(Number(btc->Find("available")), 0.1);

  const auto& notices = *json->Find("notices")->AsArray();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(Text(notices[0].Find("message")), "bought it");
}

TEST_F(Control, RefusesWhatItCannotDo) {
  sim::EventLog memoryLog(logFile);
  // Without a notice service the control API takes a null pointer, which these requests do not
  // touch.
  sim::ControlApi control({&venue}, nullptr, memoryLog);
  struct Case {
    sim::Request request;
    unsigned status;
    std::string error;
  };
  // A price has to be a finite number above zero: 1e999 overflows a double and is refused like
  // text, and a missing price is reported as an empty one. The bad order id comes with a valid
  // price, so it shows that such a request is refused as a whole. Changing a price needs POST, and
  // the error names the path without its query.
  const std::vector<Case> cases = {
      {{"POST", "/price", {}, "exchange=GDAX&market=BTC-EUR&price=1"},
       400,
       "unknown exchange: GDAX"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-USD&price=1"},
       400,
       "unknown market: BTC-USD"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=abc"},
       400,
       "invalid price: abc"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=-3"},
       400,
       "invalid price: -3"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=0"}, 400, "invalid price: 0"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=1e999"},
       400,
       "invalid price: 1e999"},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR"}, 400, "invalid price: "},
      {{"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=1&cancel=x7"},
       400,
       "invalid order id: x7"},
      {{"GET", "/price?exchange=Bitstamp&market=BTC-EUR&price=1"},
       404,
       "unknown request: GET /price"},
      {{"DELETE", "/state"}, 404, "unknown request: DELETE /state"},
  };
  for (const auto& c : cases) {
    const sim::Response response = control.Handle(c.request);
    EXPECT_EQ(response.status, c.status) << c.request.body;
    EXPECT_EQ(response.body, R"({"error":")" + c.error + "\"}");
  }
  // None of the refused requests moved the price, not even the one whose only mistake was the
  // order id.
  EXPECT_EQ(venue.TickerOf("BTC-EUR").last, 10000);
  // The query string works as well as the form.
  EXPECT_EQ(control.Handle({"POST", "/price?exchange=Bitstamp&market=BTC-EUR&price=9500"}).status,
            200u);
  EXPECT_EQ(venue.TickerOf("BTC-EUR").last, 9500);
}

// A price that crosses a buy fills its first part; the buy cancelled in the same request, as the
// user does by hand, keeps that part and no more.
TEST_F(Control, CancelsByHandAfterThePriceFilledAPart) {
  sim::EventLog memoryLog(logFile);
  sim::ControlApi control({&venue}, nullptr, memoryLog);
  // The buy rests under the starting price of 10000 until the request below takes the price to
  // 8900.
  auto placed = venue.Place("BTC-EUR", sim::Side::buy, 9000, 0.2);
  ASSERT_TRUE(placed.has_value());
  const std::string id = std::to_string(placed->id);
  // The price is applied before the cancel. The other way round the order would be gone before it
  // could trade, and filled would stay at zero.
  EXPECT_EQ(
      control
          .Handle(
              {"POST", "/price", {}, "exchange=Bitstamp&market=BTC-EUR&price=8900&cancel=" + id})
          .status,
      200u);
  const sim::Order* order = venue.FindOrder(placed->id);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->status, sim::Status::cancelled);
  // Strictly between nothing and the whole 0.2: the part bought before the cancel is kept.
  EXPECT_GT(order->filled, 0);
  EXPECT_LT(order->filled, 0.2);
  EXPECT_NE(Log().find("cancelled by hand"), std::string::npos);
}

}  // namespace
