// The wire records against GDAX's documented example replies, and their JSON forms: GdaxTime in
// its three layouts, the three-element book entries with their two error texts, the order as
// the program writes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "gdax/book.h"
#include "gdax/fill.h"
#include "gdax/order.h"
#include "gdax/product.h"
#include "gdax/reply.h"
#include "gdax/ticker.h"
#include "gdax/time.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono;

// Feeds documented replies and deliberately damaged ones to the gdax decoders, then compares the
// values or the error text. Doubles are compared exactly, so a decimal text must give the same
// double as the literal in the test. The reader for one side of the book is mainly measured
// against the full decoder: both get the same body and must agree on prices, sizes and error text.
// The encoder tests compare whole texts, so the order of the members counts too.
const sys_days kDay = sys_days{year{2017} / October / 10};

// The layouts are a space with "+00", a "T" with "Z", and a space without any zone, which is read
// as UTC. A fraction may have any of the lengths shown, and digits past the ninth are cut:
// .1234567891 gives 123456789 nanoseconds.
TEST(GdaxTime, ReadsTheThreeLayoutsWithOrWithoutAFraction) {
  const auto at = kDay + hours{12} + minutes{34} + seconds{56};
  const struct {
    const char* text;
    // The default value stands for "no time": it is what year 1 decodes to and, in the writing
    // test below, what is written as year 1. Adding nanoseconds to it as the table does compiles
    // only where system_clock ticks in nanoseconds.
    system_clock::time_point want;
  } cases[] = {
      {"2017-10-10 12:34:56+00", at},
      {"2017-10-10 12:34:56.123+00", at + milliseconds{123}},
      {"2017-10-10T12:34:56Z", at},
      {"2017-10-10T12:34:56.123456Z", at + microseconds{123456}},
      {"2017-10-10T12:34:56.5Z", at + milliseconds{500}},
      {"2017-10-10 12:34:56", at},
      {"2017-10-10 12:34:56.000001", at + microseconds{1}},
      {"\"2017-10-10T12:34:56Z\"", at},  // quotes of the raw value are dropped
      {"2017-10-10T12:34:56.1234567891Z", at + nanoseconds{123456789}},
      {"0001-01-01T00:00:00Z", {}},
  };
  for (const auto& c : cases) {
    auto time = gdax::ParseGdaxTime(c.text);
    // Streams the error only on failure; calling error() on a result that holds a value is
    // undefined.
    ASSERT_TRUE(time.has_value()) << c.text << ": " << time.error().message;
    EXPECT_EQ(time->Time, c.want) << c.text;
  }
}

// The separator and the zone must belong to the same layout, so a space with "Z" or a "T" with
// "+00" is refused. A point needs digits after it, and nothing may follow the zone, not even a
// space. The year 3000 is well formed but does not fit: 64 bits of nanoseconds counted from 1970
// end in 2262.
TEST(GdaxTime, RefusesOtherLayoutsAndDatesThatDoNotExist) {
  for (const char* text :
       {"", "2017-10-10", "2017-10-10T12:34:56", "2017-10-10 12:34:56Z", "2017-10-10T12:34:56+00",
        "2017-10-10 12:34:56.+00", "2017-02-30T12:34:56Z", "2017-10-10T24:00:00Z",
        "17-10-10T12:34:56Z", "2017-10-10T12:34:56Z ", "3000-01-01T00:00:00Z"}) {
    auto time = gdax::ParseGdaxTime(text);
    ASSERT_FALSE(time.has_value()) << text;
    // The error quotes the text it refused. For the empty text this check holds whatever the
    // message says, so there only the refusal counts.
    EXPECT_THAT(time.error().message, HasSubstr(text));
  }
}

// Trailing zeros of the fraction are left out: 500 milliseconds become ".5" and not ".500", while
// one nanosecond needs all nine digits. A whole second gets no point at all.
TEST(GdaxTime, WritesRfc3339WithTheDigitsNeeded) {
  const auto at = kDay + hours{12} + minutes{34} + seconds{56};
  EXPECT_EQ(gdax::FormatGdaxTime({at}), "2017-10-10T12:34:56Z");
  EXPECT_EQ(gdax::FormatGdaxTime({at + milliseconds{500}}), "2017-10-10T12:34:56.5Z");
  EXPECT_EQ(gdax::FormatGdaxTime({at + nanoseconds{1}}), "2017-10-10T12:34:56.000000001Z");
  EXPECT_EQ(gdax::FormatGdaxTime({}), "0001-01-01T00:00:00Z");
  // Round trip of the second layout.
  EXPECT_EQ(gdax::FormatGdaxTime(gdax::ParseGdaxTime("2017-10-10T12:34:56.5Z").value()),
            "2017-10-10T12:34:56.5Z");
}

TEST(DecodeBook, ReadsTheDocumentedLevelThreeExample) {
  auto book = gdax::DecodeBook(
      R"({"sequence": "3", "bids": [["295.96", "0.05088265", "3b0f1225-7f84-490b-a29f-0faef9de823a"]],)"
      R"( "asks": [["295.97", "5.72036512", "da863862-25f4-4868-ac41-005d11ab0a5f"]]})");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  // The documented example quotes the sequence. The decoder takes "3" here and the bare 3 in the
  // next test alike.
  EXPECT_EQ(book->Sequence, 3);
  ASSERT_EQ(book->Bids.size(), 1u);
  EXPECT_EQ(book->Bids[0].Price, 295.96);
  EXPECT_EQ(book->Bids[0].Size, 0.05088265);
  EXPECT_EQ(book->Bids[0].OrderId, "3b0f1225-7f84-490b-a29f-0faef9de823a");
  ASSERT_EQ(book->Asks.size(), 1u);
  EXPECT_EQ(book->Asks[0].Price, 295.97);
}

// The third column decides by its form: a string such as "a1b2" goes to OrderId, while a number
// such as 3 goes to NumOrders. The decoder is not told which level was asked for.
TEST(DecodeBook, ReadsEntriesOfEveryLevelAtDoublePrecision) {
  auto book = gdax::DecodeBook(
      R"({"sequence": 3, "bids": [["100.5", "0.25", "a1b2"], ["100.4", "0.1", 3]], "asks": []})");
  ASSERT_TRUE(book.has_value()) << book.error().message;
  ASSERT_EQ(book->Bids.size(), 2u);
  EXPECT_EQ(book->Bids[0].Price, 100.5);
  EXPECT_EQ(book->Bids[0].Size, 0.25);
  EXPECT_EQ(book->Bids[0].OrderId, "a1b2");
  // 0.1 as a double, not the single-precision value nearest to it.
  EXPECT_EQ(book->Bids[1].Size, 0.1);
  EXPECT_EQ(book->Bids[1].NumOrders, 3);
  EXPECT_TRUE(book->Asks.empty());
}

// Price and size must be strings holding a number: a bare 100.5 fails for its form, "abc" for its
// content, and the two give different texts. The third column may be a string or a number, so null
// and a list fail both attempts.
TEST(DecodeBook, NamesTheFaultOfABadEntry) {
  const struct {
    const char* entry;
    const char* error;
  } cases[] = {
      {R"(["100.5", 0.25, "a1b2"])", "Expected string"},
      {R"([100.5, "0.25", "a1b2"])", "Expected string"},
      {R"(["100.5", "0.25", null])", "Could not parse 3rd column, tried float and string"},
      {R"(["100.5", "0.25", [1]])", "Could not parse 3rd column, tried float and string"},
      {R"(["100.5", "0.25"])", "json: book entry: want 3 elements, got 2"},
      {R"(["abc", "0.25", 1])", R"(json: "price": want a number inside a string, got "abc")"},
  };
  for (const auto& c : cases) {
    // The body has neither a sequence nor asks, and the error still names the entry, so their
    // absence is not what is refused.
    auto book = gdax::DecodeBook(std::string(R"({"bids": [)") + c.entry + "]}");
    ASSERT_FALSE(book.has_value()) << c.entry;
    EXPECT_EQ(book.error().message, c.error) << c.entry;
  }
  // A proxy may answer with a page of HTML. The error quotes it, so the user sees what came in
  // place of the book.
  auto page = gdax::DecodeBook("<html>Bad Gateway</html>");
  ASSERT_FALSE(page.has_value());
  EXPECT_THAT(page.error().message, StartsWith("json: "));
  EXPECT_THAT(page.error().message, HasSubstr("Bad Gateway"));
}

// `body` in a string with or without simdjson's padding spare in its capacity.
std::string Body(std::string_view body, bool padded) {
  std::string text;
  // simdjson reads past the end of its input and needs 64 readable bytes there. Reserving them
  // puts the spare room into the string's own buffer, so the reader can work without a copy.
  if (padded) text.reserve(body.size() + 64);
  text.append(body);
  // A request the library need not honour, and a short string keeps its built-in buffer anyway.
  // This case therefore means "no room promised", not "exactly none".
  if (!padded) text.shrink_to_fit();
  return text;
}

// The full decoder is the measure, so no expected values are listed. Where an entry is damaged so
// that decoding fails, both sides carry the same damage: the one-side reader does not look into
// the other side, and would otherwise succeed where the full decoder fails. Also covered are a
// repeated key, null for a side, exponents, text after the end, and bodies that are no object.
TEST(DecodeBookSide, AgreesWithTheFullDecoderInPlaceOrNot) {
  const char* bodies[] = {
      R"({"sequence": "3", "bids": [["295.96", "0.05088265", "3b0f1225"]],)"
      R"( "asks": [["295.97", "5.72036512", "da863862"], ["296", "1e-3", 2]]})",
      R"({"sequence": 3, "bids": [], "asks": null})",
      R"({"bids": [["1", "2", "a"]], "bids": [["3", "4", "b"]], "asks": [["5", "6", 7]]})",
      R"({"bids": [["1", "2", "a"]], "asks": [["5", "6", 7, "extra"]]})",
      R"({"bids": [["1e2", "-0.5", 1.5]], "asks": [["1E+2", "0", "x"]], "other": {"a": [1]}})",
      R"({"bids": [["01", "2", "a"]], "asks": [["01", "2", "a"]]})",
      R"({"bids": [["1e400", "2", "a"]], "asks": [["1e400", "2", "a"]]})",
      R"({"bids": [["1", 2, "a"]], "asks": [["1", 2, "a"]]})",
      R"({"bids": [["1", "2", null]], "asks": [["1", "2", null]]})",
      R"({"bids": [["1", "2"]], "asks": [["1", "2"]]})",
      R"({"bids": [["1", "2", "a"]], "asks": []} trailing)",
      R"({"sequence": "x", "bids": [], "asks": []})",
      R"({"bids": {}, "asks": {}})",
      R"([])",
      "<html>Bad Gateway</html>",
      "",
  };
  for (const char* body : bodies) {
    for (const bool padded : {false, true}) {
      // The string is built in place from the return value, so its spare capacity survives. A copy
      // need not keep the capacity, and the padded case would then test nothing of its own.
      const std::string text = Body(body, padded);
      auto full = gdax::DecodeBook(text);
      for (const auto side : {gdax::GdaxBookSide::Bids, gdax::GdaxBookSide::Asks}) {
        auto one = gdax::DecodeBookSide(text, side);
        // Where the full decoder fails, the one-side reader must fail with the very same text, so
        // a caller can change from one to the other without its messages changing.
        if (!full) {
          ASSERT_FALSE(one.has_value()) << body;
          EXPECT_EQ(one.error().message, full.error().message) << body;
          continue;
        }
        ASSERT_TRUE(one.has_value()) << body << ": " << one.error().message;
        const auto& want = side == gdax::GdaxBookSide::Bids ? full->Bids : full->Asks;
        ASSERT_EQ(one->size(), want.size()) << body;
        // Only price and size are held to agree; the third column is not compared.
        for (std::size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ((*one)[i].Price, want[i].Price) << body;
          EXPECT_EQ((*one)[i].Size, want[i].Size) << body;
        }
      }
    }
  }
}

// The asks hold bare numbers where strings are due, so the full decoder would refuse this body.
// Reading the bids must succeed all the same, and asking for the asks must give the usual text. A
// good result for one side therefore says nothing about the other.
TEST(DecodeBookSide, ReadsWithoutLookingIntoTheOtherSide) {
  constexpr std::string_view body = R"({"bids": [["100.5", "0.25", "a1b2"]], "asks": [[1, 2, 3]]})";
  auto bids = gdax::DecodeBookSide(Body(body, true), gdax::GdaxBookSide::Bids);
  ASSERT_TRUE(bids.has_value()) << bids.error().message;
  ASSERT_EQ(bids->size(), 1u);
  EXPECT_EQ((*bids)[0].Price, 100.5);
  EXPECT_EQ((*bids)[0].Size, 0.25);
  // Room after the body or none: the reader reads it alike.
  auto unpadded = gdax::DecodeBookSide(Body(body, false), gdax::GdaxBookSide::Bids);
  ASSERT_TRUE(unpadded.has_value()) << unpadded.error().message;
  EXPECT_EQ(unpadded->size(), 1u);
  EXPECT_EQ(gdax::DecodeBookSide(Body(body, true), gdax::GdaxBookSide::Asks).error().message,
            "Expected string");
}

// A damaged literal where the side asked for may be null is the full decoder's to refuse; it is
// never thrown out of the in-place reader.
TEST(DecodeBookSide, RefusesADamagedSideLikeTheFullDecoder) {
  // Each body breaks off a null in the place where the side's value is due, the third amid
  // otherwise scrambled text.
  const struct {
    std::string_view body;
    gdax::GdaxBookSide side;
  } cases[] = {
      {R"({"bids": nul, "asks": []})", gdax::GdaxBookSide::Bids},
      {R"({"bids": nulx})", gdax::GdaxBookSide::Bids},
      {R"({"sequenceds": [], "asks": nul": 34,sks": null})", gdax::GdaxBookSide::Asks},
  };
  for (const auto& [body, side] : cases) {
    // The full decoder gets the body without spare room and the one-side reader gets it with room,
    // which is what lets it read in place.
    auto full = gdax::DecodeBook(Body(body, false));
    ASSERT_FALSE(full.has_value()) << body;
    auto one = gdax::DecodeBookSide(Body(body, true), side);
    ASSERT_FALSE(one.has_value()) << body;
    EXPECT_EQ(one.error().message, full.error().message) << body;
  }
}

TEST(DecodeOrder, ReadsTheDocumentedOrderReplies) {
  auto placed = gdax::DecodeOrder(
      R"({"id": "d0c5340b-6d6c-49d9-b567-48c4bfca13d2", "price": "0.10000000", "size": "0.01000000",)"
      R"( "product_id": "BTC-USD", "side": "buy", "stp": "dc", "type": "limit",)"
      R"( "time_in_force": "GTC", "post_only": false, "created_at": "2016-12-08T20:02:28.53864Z",)"
      R"( "fill_fees": "0.0000000000000000", "filled_size": "0.00000000",)"
      R"( "executed_value": "0.0000000000000000", "status": "pending", "settled": false})");
  ASSERT_TRUE(placed.has_value()) << placed.error().message;
  EXPECT_EQ(placed->Id, "d0c5340b-6d6c-49d9-b567-48c4bfca13d2");
  EXPECT_EQ(placed->Price, 0.1);
  EXPECT_EQ(placed->Size, 0.01);
  EXPECT_EQ(placed->ProductId, "BTC-USD");
  EXPECT_EQ(placed->Side, "buy");
  EXPECT_EQ(placed->Status, "pending");
  // The fraction .53864 has five digits and counts as 538640 microseconds, not as 53864.
  EXPECT_EQ(placed->CreatedAt.Time, sys_days{year{2016} / December / 8} + hours{20} + minutes{2} +
                                        seconds{28} + microseconds{538640});
  // A done market order: no price, funds given.
  auto done = gdax::DecodeOrder(
      R"({"id": "68e6a28f-ae28-4788-8d4f-5ab4e5e5ae08", "size": "1.00000000",)"
      R"( "product_id": "BTC-USD", "side": "buy", "stp": "dc", "funds": "9.9750623400000000",)"
      R"( "specified_funds": "10.0000000000000000", "type": "market", "post_only": false,)"
      R"( "created_at": "2016-12-08T20:09:05.508883Z", "done_at": "2016-12-08T20:09:05.527Z",)"
      R"( "done_reason": "filled", "fill_fees": "0.0249376391550000", "filled_size": "0.01291771",)"
      R"( "executed_value": "9.9750556620000000", "status": "done", "settled": true})");
  ASSERT_TRUE(done.has_value()) << done.error().message;
  // The reply has no price, and an absent number reads as 0. A caller must not take that for a
  // price the order was placed or filled at.
  EXPECT_EQ(done->Price, 0);
  EXPECT_EQ(done->Funds, 9.97506234);
  EXPECT_EQ(done->DoneReason, "filled");
  EXPECT_TRUE(done->Settled);
  // What it filled and what that cost give the price it was bought at.
  EXPECT_EQ(done->FilledSize, 0.01291771);
  // With these numbers 9.975055662 / 0.01291771 gives about 772.20 USD for one BTC. The fee of
  // about 0.0249 USD is a member of its own and not part of that.
  EXPECT_EQ(done->ExecutedValue, 9.975055662);
}

// A null id counts as missing, since without an id an order cannot be asked for or cancelled. The
// other rows give an id, so that the member named in the error is the only fault. A list in place
// of the object is refused as well.
TEST(DecodeOrder, RefusesAnOrderWithoutIdOrWithAMemberOfTheWrongForm) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"price": "1", "size": "1"})", R"(json: order: "id" is missing)"},
      {R"({"id": null})", R"(json: order: "id" is missing)"},
      {R"({"id": "x", "price": 812.5})", R"(json: "price": want a number inside a string)"},
      {R"({"id": "x", "post_only": "false"})", R"(json: "post_only": want a boolean)"},
      {R"({"id": "x", "created_at": "yesterday"})",
       R"(json: "created_at": gdax: time "yesterday")"},
      {R"([])", "json: order: want an object, got a list"},
  };
  for (const auto& c : cases) {
    auto order = gdax::DecodeOrder(c.body);
    ASSERT_FALSE(order.has_value()) << c.body;
    // Only the start is compared, so the table need not repeat what follows the named fault.
    EXPECT_THAT(order.error().message, StartsWith(c.error)) << c.body;
  }
}

// Empty texts, zero amounts and false flags are left out, but id and created_at are written even
// when unset, as "" and year 1. Today's client posts neither of the two, as its own test shows, so
// this text is not what it sends.
TEST(EncodeOrder, WritesTheMembersInOrderAndLeavesOutTheEmptyOnes) {
  gdax::GdaxOrder sell;
  sell.Type = "limit";
  sell.Size = 0.01;
  sell.Side = "sell";
  sell.ProductId = "BTC-EUR";
  sell.Price = 812.5;
  EXPECT_EQ(gdax::EncodeOrder(sell).value(),
            R"({"type":"limit","size":"0.01","side":"sell","product_id":"BTC-EUR",)"
            R"("price":"812.5","id":"","created_at":"0001-01-01T00:00:00Z"})");
  gdax::GdaxOrder full = sell;
  full.ClientOid = "c";
  full.Stp = "dc";
  // Takes the price out again: a zero is left out and not written as "0".
  full.Price = 0;
  full.TimeInForce = "GTC";
  full.PostOnly = true;
  full.CancelAfter = "day";
  // Amounts are written in their shortest form, which may have an exponent: 0.0000001 becomes
  // "1e-7".
  full.Funds = 0.0000001;
  full.Id = "i";
  full.Status = "open";
  full.Settled = true;
  full.DoneReason = "filled";
  full.CreatedAt.Time = kDay + milliseconds{500};
  EXPECT_EQ(gdax::EncodeOrder(full).value(),
            R"({"type":"limit","size":"0.01","side":"sell","product_id":"BTC-EUR",)"
            R"("client_oid":"c","stp":"dc","time_in_force":"GTC","post_only":true,)"
            R"("cancel_after":"day","funds":"1e-7","id":"i","status":"open","settled":true,)"
            R"("done_reason":"filled","created_at":"2017-10-10T00:00:00.5Z"})");
  // JSON has no form for NaN. The encoder reports an error for it, so the result has to be checked
  // before the text is used.
  sell.Price = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(gdax::EncodeOrder(sell).has_value());
}

TEST(DecodeFills, ReadsTheDocumentedFill) {
  auto fills = gdax::DecodeFills(
      R"([{"trade_id": 74, "product_id": "BTC-USD", "price": "10.00", "size": "0.01",)"
      R"( "order_id": "d50ec984-77a8-460a-b958-66f114b0de9b",)"
      R"( "created_at": "2014-11-07T22:19:28.578544Z", "liquidity": "T", "fee": "0.00025",)"
      R"( "settled": true, "side": "buy"}])");
  ASSERT_TRUE(fills.has_value()) << fills.error().message;
  ASSERT_EQ(fills->size(), 1u);
  const gdax::GdaxFill& fill = (*fills)[0];
  EXPECT_EQ(fill.TradeId, 74);
  EXPECT_EQ(fill.ProductId, "BTC-USD");
  EXPECT_EQ(fill.Price, 10);
  EXPECT_EQ(fill.Size, 0.01);
  EXPECT_EQ(fill.OrderId, "d50ec984-77a8-460a-b958-66f114b0de9b");
  EXPECT_EQ(fill.Fee, 0.00025);
  EXPECT_TRUE(fill.Settled);
  EXPECT_EQ(fill.Side, "buy");
  EXPECT_EQ(fill.Liquidity, "T");
  EXPECT_EQ(fill.CreatedAt.Time, sys_days{year{2014} / November / 7} + hours{22} + minutes{19} +
                                     seconds{28} + microseconds{578544});
  // A trade id in quotes is refused although it holds a number, unlike the book's sequence, which
  // may come either way. One bad fill fails the whole list.
  auto bad = gdax::DecodeFills(R"([{"trade_id": "74"}])");
  ASSERT_FALSE(bad.has_value());
  EXPECT_THAT(bad.error().message, StartsWith(R"(json: "trade_id": want an integer, got "74")"));
}

TEST(DecodeProducts, KeepsTheTextsAndTellsTheirPrecision) {
  auto products = gdax::DecodeProducts(
      R"([{"id": "BTC-USD", "base_currency": "BTC", "quote_currency": "USD",)"
      R"( "base_min_size": "0.01", "base_max_size": "10000.00", "quote_increment": "0.01",)"
      R"( "display_name": "BTC/USD"}])");
  ASSERT_TRUE(products.has_value()) << products.error().message;
  ASSERT_EQ(products->size(), 1u);
  const gdax::GdaxProduct& product = (*products)[0];
  EXPECT_EQ(product.Id, "BTC-USD");
  EXPECT_EQ(product.BaseCurrency, "BTC");
  EXPECT_EQ(product.QuoteCurrency, "USD");
  EXPECT_EQ(product.BaseMinSize, "0.01");
  // The text is kept as sent, with its zeros, and not turned into a number and back.
  EXPECT_EQ(product.BaseMaxSize, "10000.00");
  EXPECT_EQ(product.QuoteIncrement, "0.01");
  EXPECT_TRUE(product.HasDecimalSizes());
  gdax::GdaxProduct odd = product;
  // An empty size passes, because a product may come without one. The sign is not looked at, so
  // "-2" passes too: the check is about the form of the text, not its value.
  for (const char* size : {"", "1", "0.5", "-2"}) {
    odd.BaseMinSize = size;
    EXPECT_TRUE(odd.HasDecimalSizes()) << size;
  }
  // Narrower than the usual number parsers, many of which take "nan", "inf" and ".5". A digit is
  // due before the point, and neither a comma nor a trailing space is allowed.
  for (const char* size : {"abc", "nan", "inf", ".5", "1,5", "0.5 "}) {
    odd.BaseMinSize = size;
    EXPECT_FALSE(odd.HasDecimalSizes()) << size;
  }
  EXPECT_EQ(gdax::IncrementPrecision("0.01"), 2);
  EXPECT_EQ(gdax::IncrementPrecision("0.00001"), 5);
  // Counts the digits after the point as they stand, zeros included, so "0.10" gives 2 and a
  // padded "0.01000000" would give 8. That is why the client's test expects today's padded step to
  // arrive as "0.01".
  EXPECT_EQ(gdax::IncrementPrecision("0.10"), 2);
  // Without a point there is no precision to tell. The result is empty and not 0, and a caller has
  // to handle that case itself.
  EXPECT_EQ(gdax::IncrementPrecision("1"), std::nullopt);
  auto numbers = gdax::DecodeProducts(R"([{"id": "BTC-USD", "quote_increment": 0.01}])");
  EXPECT_FALSE(numbers.has_value());
}

TEST(DecodeTickerAndStats, ReadTheDocumentedExamples) {
  auto ticker = gdax::DecodeTicker(
      R"({"trade_id": 4729088, "price": "333.99", "size": "0.193", "bid": "333.98",)"
      R"( "ask": "333.99", "volume": "5957.11914015", "time": "2015-11-14T20:46:03.511254Z"})");
  ASSERT_TRUE(ticker.has_value()) << ticker.error().message;
  EXPECT_EQ(ticker->TradeId, 4729088);
  EXPECT_EQ(ticker->Price, 333.99);
  EXPECT_EQ(ticker->Bid, 333.98);
  EXPECT_EQ(ticker->Volume, 5957.11914015);
  auto stats =
      gdax::DecodeStats(R"({"open": "34.19000000", "high": "95.70000000", "low": "7.06000000",)"
                        R"( "volume": "2.41000000"})");
  ASSERT_TRUE(stats.has_value()) << stats.error().message;
  EXPECT_EQ(stats->High, 95.7);
  EXPECT_EQ(stats->Low, 7.06);
  // Without the one member the adapter reads, a reply is no ticker.
  EXPECT_EQ(gdax::DecodeTicker(R"({"bid": "1"})").error().message,
            R"(json: ticker: "price" is missing: {"bid": "1"})");
  // Null counts as missing here too, and the error ends with the whole body as received.
  EXPECT_EQ(gdax::DecodeStats(R"({"high": null})").error().message,
            R"(json: stats: "high" is missing: {"high": null})");
}

// Any status but 200 fails, even 201 and 204. The error text is the body's "message" if there is
// one; a JSON body without it gives the status and the body, and a body that is no JSON gives the
// parser's error. In this table only 400 and 404 count as refused, a plain no from the exchange.
// After a 500 it stays open whether the request took effect.
TEST(CheckReply, OnlyStatus200Succeeds) {
  const struct {
    long status;
    const char* body;
    const char* error;  // "" for success
    bool refused;
  } cases[] = {
      {200, "[]", "", false},
      {400, R"({"message": "Invalid Price"})", "Invalid Price", true},
      {404, R"({"message": "NotFound"})", "NotFound", true},
      {201, R"({"message": "created"})", "created", false},
      {204, "", "json: ", false},
      {500, R"({"message": "Internal server error"})", "Internal server error", false},
      {502, "<html>Bad Gateway</html>", "json: ", false},
      {403, R"({"error": "forbidden"})", R"(gdax: HTTP status 403: {"error": "forbidden"})", false},
  };
  for (const auto& c : cases) {
    net::HttpResponse response;
    response.status = c.status;
    response.body = c.body;
    auto status = gdax::CheckReply(response);
    // An empty error text marks the row that must succeed; it has no error to compare.
    if (std::string_view(c.error).empty()) {
      EXPECT_TRUE(status.has_value()) << c.status;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << c.status;
    EXPECT_THAT(status.error().message, StartsWith(c.error)) << c.status;
    EXPECT_EQ(status.error().refused, c.refused) << c.status;
  }
}

// Of a long error body read by a sink only the start is kept: it is named on one line.
TEST(CheckReply, NamesTheStartOfACutBody) {
  net::HttpResponse response;
  response.status = 502;
  // Two things to tidy at once: a line break inside the part that is kept, and 70,000 spaces that
  // must not end up in the message.
  response.body = "<html>\n<body>Bad Gateway" + std::string(70'000, ' ');
  // With the body cut, the error gives the status and the start of the text. The uncut 502 page in
  // the table above gives the parser's "json: " error instead.
  response.cut = true;
  auto status = gdax::CheckReply(response);
  ASSERT_FALSE(status.has_value());
  EXPECT_THAT(status.error().message,
              StartsWith("gdax: HTTP status 502: <html> <body>Bad Gateway"));
  EXPECT_EQ(status.error().message.find('\n'), std::string::npos);
  // The bound covers the whole message, prefix included, so a long page cannot flood the output.
  EXPECT_LT(status.error().message.size(), 300u);
  EXPECT_FALSE(status.error().refused);
}

}  // namespace
