// GDAX feed messages: decoding the documented message shapes, the type and reason tables, which
// messages are worth a notice at which level, and their titles.
#include "gdax/feed_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gdax::GdaxMsgReason;
using gdax::GdaxMsgType;

// A done message of the user channel, as GDAX documents it (with the user's ids added).
constexpr const char* kDone =
    R"({"type":"done","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-USD","sequence":10,)"
    R"("price":"200.2","order_id":"d50ec984-77a8-460a-b958-66f114b0de9b","reason":"filled",)"
    R"("side":"sell","remaining_size":"0","user_id":"5844eceecf7e803e259d0365",)"
    R"("profile_id":"765d1549-9660-4be2-97d4-fa2d65fa3352"})";

// Prices and sizes come as strings and the sequence as a bare integer; the decoder turns both into
// numbers. The price is compared exactly, so "200.2" must give the same double as the literal
// 200.2.
TEST(GdaxFeedMessage, ReadsADoneMessage) {
  gdax::GdaxMessageDecoder decoder;
  auto message = decoder.Decode(kDone);
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message->Type, "done");
  EXPECT_EQ(message->ProductId, "BTC-USD");
  EXPECT_EQ(message->Sequence, 10);
  EXPECT_EQ(message->Price, 200.2);
  EXPECT_EQ(message->OrderId, "d50ec984-77a8-460a-b958-66f114b0de9b");
  EXPECT_EQ(message->Reason, "filled");
  EXPECT_EQ(message->Side, "sell");
  EXPECT_EQ(message->RemainingSize, 0);
  EXPECT_EQ(message->UserId, "5844eceecf7e803e259d0365");
  // Formatting the decoded time gives the input back, which shows that the fraction is kept down
  // to the microsecond.
  EXPECT_EQ(gdax::FormatGdaxTime(message->Time), "2014-11-07T08:19:27.028459Z");
}

// The exchange may add members at any time, so an unknown one must be passed over whatever its
// value, here a nested object with a list. Failing on it would stop the reading of messages that
// are otherwise fine.
TEST(GdaxFeedMessage, ReadsTodaysMembersAndPassesOverUnknownOnes) {
  gdax::GdaxMessageDecoder decoder;
  // An own cancel of today's user channel, with members the loop does not read.
  auto done = decoder.Decode(
      R"({"type":"done","time":"2025-06-02T09:00:00.1Z","product_id":"BTC-USD","price":"200.2",)"
      R"("order_id":"d50ec984-77a8-460a-b958-66f114b0de9b","reason":"canceled","side":"buy",)"
      R"("remaining_size":"1","cancel_reason":"102:Self Trade Prevention","user_id":"12",)"
      R"("profile_id":"30000727-d308-cf50-7b1c-c06deb1934fc","taker_fee_rate":"0.0025",)"
      R"("new_member":{"a":[1,2]}})");
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(done->CancelReason, "102:Self Trade Prevention");
  EXPECT_EQ(done->ProfileId, "30000727-d308-cf50-7b1c-c06deb1934fc");
  EXPECT_EQ(done->UserId, "12");
  EXPECT_EQ(done->Sequence, 0);  // today's own messages carry no number
  // This shape has no "time" but a "timestamp" with seconds as a string. It must decode all the
  // same, which shows that a missing time is no error.
  auto activate = decoder.Decode(
      R"({"type":"activate","product_id":"test-product","timestamp":"1483736448.299000",)"
      R"("user_id":"12","profile_id":"30000727-d308-cf50-7b1c-c06deb1934fc",)"
      R"("order_id":"7b52009b-64fd-0a2a-49e6-d8a939753077","stop_type":"entry","side":"buy",)"
      R"("stop_price":"80","size":"2","funds":"50","private":true})");
  ASSERT_TRUE(activate) << activate.error().message;
  EXPECT_EQ(gdax::NewGdaxMsgType(activate->Type), GdaxMsgType::Activate);
  EXPECT_EQ(activate->Funds, 50);
  auto subscriptions = decoder.Decode(
      R"({"type":"subscriptions","channels":[{"name":"user","product_ids":["BTC-USD"]},)"
      R"({"name":"heartbeat","product_ids":["BTC-USD"]}]})");
  ASSERT_TRUE(subscriptions) << subscriptions.error().message;
  // Only the channel names are kept, in the order they came; the product_ids beside them are
  // dropped.
  EXPECT_EQ(subscriptions->Channels, (std::vector<std::string>{"user", "heartbeat"}));
  // A channel without a name, or a "channels" that is no list, fails the message. Taking either
  // for an empty list would hide that the subscription was not understood.
  EXPECT_FALSE(decoder.Decode(R"({"type":"subscriptions","channels":[{"product_ids":[]}]})"));
  EXPECT_FALSE(decoder.Decode(R"({"type":"subscriptions","channels":"user"})"));
}

TEST(GdaxFeedMessage, ReadsTheOtherDocumentedShapes) {
  gdax::GdaxMessageDecoder decoder;  // one decoder for all, as the loop uses it
  auto match = decoder.Decode(
      R"({"type":"match","trade_id":10,"sequence":50,)"
      R"("maker_order_id":"ac928c66-ca53-498f-9c13-a110027a60e8",)"
      R"("taker_order_id":"132fb6ae-456b-4654-b4e0-d681ac05cea1",)"
      R"("time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-USD","size":"5.23512",)"
      R"("price":"400.23","side":"sell"})");
  ASSERT_TRUE(match) << match.error().message;
  EXPECT_EQ(match->TradeId, 10);
  EXPECT_EQ(match->MakerOrderId, "ac928c66-ca53-498f-9c13-a110027a60e8");
  EXPECT_EQ(match->TakerOrderId, "132fb6ae-456b-4654-b4e0-d681ac05cea1");
  EXPECT_EQ(match->Size, 5.23512);
  // A public match names no user, and the absent member reads as an empty string. That is how a
  // message about the user's own order can be told from a public one.
  EXPECT_TRUE(match->UserId.empty());

  auto change = decoder.Decode(
      R"({"type":"change","time":"2014-11-07T08:19:27.028459Z","sequence":80,)"
      R"("order_id":"ac928c66-ca53-498f-9c13-a110027a60e8","product_id":"BTC-USD",)"
      R"("new_size":"5.23512","old_size":"12.234412","price":"400.23","side":"sell"})");
  ASSERT_TRUE(change) << change.error().message;
  // Both sizes are kept, 5.23512 after the change and 12.234412 before it, and neither is put into
  // Size's place by the test's expectation.
  EXPECT_EQ(change->NewSize, 5.23512);
  EXPECT_EQ(change->OldSize, 12.234412);

  auto received = decoder.Decode(
      R"({"type":"received","time":"2014-11-07T08:19:27.028459Z","product_id":"BTC-USD",)"
      R"("sequence":12,"order_id":"dddec984-77a8-460a-b958-66f114b0de9b","funds":"3000.234",)"
      R"("side":"buy","order_type":"market"})");
  ASSERT_TRUE(received) << received.error().message;
  EXPECT_EQ(received->Funds, 3000.234);
  EXPECT_EQ(received->OrderType, "market");

  auto heartbeat = decoder.Decode(
      R"({"type":"heartbeat","sequence":90,"last_trade_id":20,"product_id":"BTC-USD",)"
      R"("time":"2014-11-07T08:19:28.464459Z"})");
  ASSERT_TRUE(heartbeat) << heartbeat.error().message;
  EXPECT_EQ(heartbeat->Sequence, 90);

  // An error sent by the feed is a message that decodes well: its text lands in Message. The error
  // of the returned result is kept for texts that could not be decoded.
  auto error = decoder.Decode(R"({"type":"error","message":"error message"})");
  ASSERT_TRUE(error) << error.error().message;
  EXPECT_EQ(error->Message, "error message");

  // A market order's done message carries no price.
  auto market = decoder.Decode(R"({"type":"done","price":null,"remaining_size":null})");
  ASSERT_TRUE(market) << market.error().message;
  // Null reads like an absent member, as 0. The same decoder has read prices of 400.23 before, so
  // a value left over from an earlier message would show here.
  EXPECT_EQ(market->Price, 0);
}

// Each text is wrong in one place, and the decoder must refuse it instead of converting: a
// sequence of "10" is not taken for 10, nor 1.5 cut to 1.
TEST(GdaxFeedMessage, FailsOnAMemberOfTheWrongForm) {
  const char* cases[] = {
      R"({"type":"done","price":200.2})",       // a bare number where a string is due
      R"({"type":"done","sequence":"10"})",     // a string where an integer is due
      R"({"type":"done","sequence":1.5})",      // not an integer
      R"({"type":7})",                          // a number as the type
      R"({"type":"done","time":"yesterday"})",  // no time layout
      R"(["done"])",                            // not an object
      R"({"type":"done")",                      // cut off
  };
  // One decoder runs through all the cases, so a failed message must leave it fit to read the
  // next.
  gdax::GdaxMessageDecoder decoder;
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto message = decoder.Decode(text);
    ASSERT_FALSE(message);
    // The error quotes the message, so the user sees what the feed sent.
    EXPECT_TRUE(message.error().message.ends_with(std::string(": ") + text))
        << message.error().message;
  }
}

TEST(GdaxFeedMessage, NamesTypesAndReasons) {
  EXPECT_EQ(gdax::NewGdaxMsgType("received"), GdaxMsgType::Received);
  EXPECT_EQ(gdax::NewGdaxMsgType("heartbeat"), GdaxMsgType::Heartbeat);
  // Unknown names, and names of another case, count as errors.
  EXPECT_EQ(gdax::NewGdaxMsgType("subscriptions"), GdaxMsgType::Error);
  // The comparison is exact, so "Done" does not match "done".
  EXPECT_EQ(gdax::NewGdaxMsgType("Done"), GdaxMsgType::Error);
  EXPECT_EQ(gdax::NewGdaxMsgType(""), GdaxMsgType::Error);
  EXPECT_EQ(gdax::NewGdaxMsgReason("filled"), GdaxMsgReason::Filled);
  EXPECT_EQ(gdax::NewGdaxMsgReason("canceled"), GdaxMsgReason::Canceled);
  // Only the spelling "canceled" is known. An unknown reason gives None, whereas an unknown type
  // gives Error.
  EXPECT_EQ(gdax::NewGdaxMsgReason("cancelled"), GdaxMsgReason::None);
  EXPECT_EQ(gdax::String(GdaxMsgType::Change), "change");
  // 9 is outside the named types. The lookup must answer with an empty text and not read past the
  // names it has.
  EXPECT_EQ(gdax::String(static_cast<GdaxMsgType>(9)), "");
  EXPECT_EQ(gdax::String(GdaxMsgReason::None), "");
}

// Level 0 gives no notice and level 1 errors only. Level 2 adds filled orders of either side and
// open sell orders, and level 3 lets every row through. Other levels behave like level 2: an open
// buy order is reported at 3 but not at 2, 7 or -1.
TEST(GdaxFeedMessage, DecidesWhichMessagesAreWorthANotice) {
  struct Case {
    GdaxMsgType type;
    const char* side;
    GdaxMsgReason reason;
    // One expectation for each level tried. at7 also serves for -1, since levels below 0 and above
    // 3 are treated alike.
    bool at0, at1, at2, at3, at7;
  };
  const Case cases[] = {
      {GdaxMsgType::Error, "", GdaxMsgReason::None, false, true, true, true, true},
      {GdaxMsgType::Done, "sell", GdaxMsgReason::Filled, false, false, true, true, true},
      {GdaxMsgType::Done, "buy", GdaxMsgReason::Filled, false, false, true, true, true},
      {GdaxMsgType::Done, "buy", GdaxMsgReason::Canceled, false, false, false, true, false},
      {GdaxMsgType::Open, "sell", GdaxMsgReason::None, false, false, true, true, true},
      {GdaxMsgType::Open, "buy", GdaxMsgReason::None, false, false, false, true, false},
      {GdaxMsgType::Change, "sell", GdaxMsgReason::None, false, false, false, true, false},
      {GdaxMsgType::Match, "sell", GdaxMsgReason::None, false, false, false, true, false},
      {GdaxMsgType::Received, "buy", GdaxMsgReason::None, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the six checks below look the same for each row.
    SCOPED_TRACE(std::string(gdax::String(c.type)) + " " + c.side);
    EXPECT_EQ(gdax::CanNotify(c.type, 0, c.side, c.reason), c.at0);
    EXPECT_EQ(gdax::CanNotify(c.type, 1, c.side, c.reason), c.at1);
    EXPECT_EQ(gdax::CanNotify(c.type, 2, c.side, c.reason), c.at2);
    EXPECT_EQ(gdax::CanNotify(c.type, 3, c.side, c.reason), c.at3);
    EXPECT_EQ(gdax::CanNotify(c.type, 7, c.side, c.reason), c.at7);
    EXPECT_EQ(gdax::CanNotify(c.type, -1, c.side, c.reason), c.at7);
  }
}

// A title is built from type, side and, for done messages, the reason. The first letter of each
// word is raised, and only a space starts a word: "some_new type" becomes "Some_new Type", with
// the n after the underscore left small.
TEST(GdaxFeedMessage, TitlesANotice) {
  struct Case {
    const char* type;
    const char* side;
    const char* reason;
    const char* title;
  };
  const Case cases[] = {
      {"done", "buy", "filled", "GDAX - Done Buy (Reason: Filled)"},
      {"done", "sell", "canceled", "GDAX - Done Sell (Reason: Canceled)"},
      {"done", "sell", "", "GDAX - Done Sell"},
      {"open", "sell", "", "GDAX - Open Sell"},
      {"open", "sell", "filled", "GDAX - Open Sell"},  // a reason counts for done only
      {"error", "", "", "GDAX - Error "},
      {"some_new type", "buy", "", "GDAX - Some_new Type Buy"},
  };
  for (const Case& c : cases) {
    // A new message for each row, so that no side or reason carries over from the row before.
    gdax::GdaxMessage message;
    message.Type = c.type;
    message.Side = c.side;
    message.Reason = c.reason;
    EXPECT_EQ(message.Title(), c.title);
  }
}

}  // namespace
