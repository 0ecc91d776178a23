// The buy ladder's reconcile that every adapter's Buy runs: which open orders are kept, cancelled
// or left alone, which entries are placed, in which order the calls go out, and where a failure
// ends it. Orders come in pages, as GDAX lists them; the other exchanges give one page.
#include "model/ladder_reconcile.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using model::Book;
using model::BookEntry;
using model::LadderReconcile;
using model::OpenOrder;

// Runs the reconcile of a buy ladder against a table of cases with no exchange behind it: the two
// callbacks write down each call and can refuse one. A case's prices become a Book, and its pages
// of open orders go through Review one at a time until one fails. PlaceRest follows only if the
// reviews succeeded, on the same LadderReconcile object, so what the pages marked has to last
// until the placing. Success, the joined list of cancels and places, and the Skip flags left in
// the book are then compared with the case.
struct Listed {
  std::string id;
  bool buy;
  double price;
  double amount;
};

struct ReconcileCase {
  // Shown by PrintTo only. The suite is instantiated without a name generator, so gtest numbers
  // the tests and this text appears beside the number.
  std::string name;
  std::vector<double> ladder;  // entry prices
  // Bounds what may be cancelled away from the ladder's prices, the bound included: with size 1,
  // orders of 1 and 0.5 go and one of 1.5 stays.
  double size;
  // The outer braces are the pages, so {{}} is one empty page and Review still runs once, with no
  // orders.
  std::vector<std::vector<Listed>> pages;
  std::optional<std::string> refusedCancel;  // the id whose cancel fails
  std::optional<double> refusedPlace;        // the price whose placement fails
  // A refused call is listed too, as the last one, because the callbacks record before they
  // refuse.
  std::vector<std::string> calls;            // "cancel <id>" and "place <price>", in order
  // Runs parallel to ladder. An entry turns true when a standing order covers it; one that was
  // placed stays false.
  std::vector<bool> skipped;                 // Skip of each entry afterwards
  bool ok;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReconcileCase; without it a failure would print the struct's raw bytes.
void PrintTo(const ReconcileCase& c, std::ostream* os) {
  *os << c.name;
}

class Reconcile : public ::testing::TestWithParam<ReconcileCase> {};

TEST_P(Reconcile, KeepsCancelsAndPlacesAsTheRuleSays) {
  const ReconcileCase& c = GetParam();
  Book book;
  for (double price : c.ladder) book.push_back(BookEntry{price, 1, false});
  std::vector<std::string> calls;
  // OpenOrder is built without the id, so cancel is given the Listed itself, which still has it.
  const auto view = [](const Listed& order) {
    return OpenOrder{order.buy, order.price, order.amount};
  };
  const auto cancel = [&](const Listed& order) -> net::Status {
    calls.push_back("cancel " + order.id);
    // An empty optional equals no id, so a case with nullopt refuses nothing.
    if (order.id == c.refusedCancel) return net::Refused("cancel refused");
    return {};
  };
  const auto place = [&](double price) -> net::Result<std::string> {
    // The cast drops decimals, so ladder prices must be whole numbers: 90.5 would be recorded as
    // "place 90".
    calls.push_back("place " + std::to_string(static_cast<int>(price)));
    if (price == c.refusedPlace) return net::Refused("place refused");
    return "placed";
  };

  LadderReconcile ladder(book, c.size);
  net::Status status;
  for (const auto& page : c.pages) {
    status = ladder.Review(page, view, cancel);
    // Later pages must not be reviewed after a failure. When "b" is refused on the second page,
    // "cancel a" from the first page stands and "c" is never tried.
    if (!status) break;
  }
  // Placing waits for the last page, since any page may hold an order that covers an entry or one
  // that has to be cancelled first.
  if (status) status = ladder.PlaceRest(place);

  EXPECT_EQ(status.has_value(), c.ok);
  EXPECT_EQ(calls, c.calls);
  std::vector<bool> skipped;
  for (const BookEntry& entry : book) skipped.push_back(entry.Skip);
  EXPECT_EQ(skipped, c.skipped);
}

// The cases on equal prices show that one order covers one entry. With entries 100, 100, 90 and
// one order at 100, the first entry is skipped, and the second 100 and the 90 are placed. With
// entries 100, 100 and three orders at 100, both entries are skipped and the third order is still
// not cancelled, although its amount is within the size: standing at a ladder price is enough to
// keep it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reconcile,
    ::testing::Values(
        ReconcileCase{"NoOpenOrdersPlacesTheWholeLadder",
                      {100, 90, 80},
                      1,
                      {{}},
                      std::nullopt,
                      std::nullopt,
                      {"place 100", "place 90", "place 80"},
                      {false, false, false},
                      true},
        ReconcileCase{"AnOrderAtALadderPriceIsKeptAndNotPlacedAgain",
                      {100, 90},
                      1,
                      {{{"a", true, 90, 5}}},
                      std::nullopt,
                      std::nullopt,
                      {"place 100"},
                      {false, true},
                      true},
        ReconcileCase{"TwoOrdersAtOnePriceAreBothKept",
                      {100},
                      1,
                      {{{"a", true, 100, 1}, {"b", true, 100, 0.5}}},
                      std::nullopt,
                      std::nullopt,
                      {},
                      {true},
                      true},
        ReconcileCase{"TwoEntriesAtOnePriceAreOneOrderEachAndNoMore",
                      {100, 100, 90},
                      1,
                      {{{"a", true, 100, 1}}},
                      std::nullopt,
                      std::nullopt,
                      {"place 100", "place 90"},
                      {true, false, false},
                      true},
        ReconcileCase{"TwoEntriesAtOnePriceWithTheirOrdersStandingPlaceNothing",
                      {100, 100},
                      1,
                      {{{"a", true, 100, 1}, {"b", true, 100, 1}, {"c", true, 100, 1}}},
                      std::nullopt,
                      std::nullopt,
                      {},
                      {true, true},
                      true},
        ReconcileCase{"AnOrderOfTheLadderSizeOrLessElsewhereIsCancelledFirst",
                      {100},
                      1,
                      {{{"a", true, 95, 1}, {"b", true, 94, 0.5}}},
                      std::nullopt,
                      std::nullopt,
                      {"cancel a", "cancel b", "place 100"},
                      {false},
                      true},
        ReconcileCase{"ALargerOrderElsewhereIsLeftAlone",
                      {100},
                      1,
                      {{{"a", true, 95, 1.5}}},
                      std::nullopt,
                      std::nullopt,
                      {"place 100"},
                      {false},
                      true},
        ReconcileCase{"ASellOrderIsLeftAloneEvenAtALadderPrice",
                      {100},
                      1,
                      {{{"s", false, 100, 1}, {"t", false, 95, 0.1}}},
                      std::nullopt,
                      std::nullopt,
                      {"place 100"},
                      {false},
                      true},
        ReconcileCase{"AKeptEntryOfAnEarlierPageIsNotPlaced",
                      {100, 90},
                      1,
                      {{{"a", true, 100, 1}}, {{"b", true, 85, 1}}},
                      std::nullopt,
                      std::nullopt,
                      {"cancel b", "place 90"},
                      {true, false},
                      true},
        ReconcileCase{"AFailedCancelEndsItWithNothingPlaced",
                      {100},
                      1,
                      {{{"a", true, 95, 1}, {"b", true, 94, 1}}, {{"c", true, 93, 1}}},
                      "a",
                      std::nullopt,
                      {"cancel a"},
                      {false},
                      false},
        ReconcileCase{"AFailedCancelOnALaterPageKeepsEarlierCancels",
                      {100},
                      1,
                      {{{"a", true, 95, 1}}, {{"b", true, 94, 1}, {"c", true, 93, 1}}},
                      "b",
                      std::nullopt,
                      {"cancel a", "cancel b"},
                      {false},
                      false},
        ReconcileCase{"AFailedPlacementEndsIt",
                      {100, 90, 80},
                      1,
                      {{}},
                      std::nullopt,
                      90.0,
                      {"place 100", "place 90"},
                      {false, false, false},
                      false}));

}  // namespace
