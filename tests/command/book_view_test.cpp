/*
 * Holds command::WriteBook, which streams a book, to command::EncodeBook, which returns the whole
 * text, over empty, ordinary, very long and non-finite books. Both must agree on success, on the
 * error message and on every byte.
 */
#include "command/book_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Writing a book piece by piece gives EncodeBook's text and line end, or its error and nothing.
TEST(WriteBook, WritesWhatEncodeBookEncodes) {
  model::Book big;
  // Prices fall from 70000 to 69800.01 and sizes rise from 0 to 0.0019999, so the long book also
  // has many fractional and very small numbers.
  for (int i = 0; i < 20'000; ++i) big.push_back({70000 - 0.01 * i, 1e-7 * i, false});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const model::Book books[] = {
      {},  {{6510, 1.5, false}}, {{0.1, 2e21, false}, {-0.0, 3, true}},
      big, {{1, nan, false}},    {{inf, 1, false}, {1, nan, false}},
  };
  for (const model::Book& book : books) {
    for (bool emptyAsNull : {true, false}) {
      const auto want = command::EncodeBook(book, emptyAsNull);
      std::ostringstream out;
      const auto written = command::WriteBook(out, book, emptyAsNull);
      ASSERT_EQ(written.has_value(), want.has_value()) << book.size();
      if (want) {
        EXPECT_EQ(out.str(), *want + "\n");
      } else {
        EXPECT_EQ(written.error().message, want.error().message);
        EXPECT_EQ(out.str(), "");
      }
    }
  }
}

}  // namespace
