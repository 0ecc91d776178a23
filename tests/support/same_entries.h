// Compares what two readers of one reply made of it: for tests where a fast reader must agree
// with the full decoders, errors included.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "net/result.h"

namespace testsupport {

// Success when both results failed alike (the same message, and both refused or neither), or
// both hold the same entries, each compared through `fields` (an entry -> a comparable value,
// such as a pair of its price and its size).
template <class Entry, class Fields>
::testing::AssertionResult SameEntries(const net::Result<std::vector<Entry>>& got,
                                       const net::Result<std::vector<Entry>>& want, Fields fields) {
  if (!want) {
    if (got)
      return ::testing::AssertionFailure() << "read, where it fails with: " << want.error().message;
    if (got.error().message != want.error().message ||
        got.error().refused != want.error().refused) {
      return ::testing::AssertionFailure()
             << "failed with \"" << got.error().message << "\" (refused " << got.error().refused
             << "), not \"" << want.error().message << "\" (refused " << want.error().refused
             << ")";
    }
    return ::testing::AssertionSuccess();
  }
  if (!got) return ::testing::AssertionFailure() << "failed: " << got.error().message;
  if (got->size() != want->size()) {
    return ::testing::AssertionFailure() << got->size() << " entries, not " << want->size();
  }
  for (std::size_t i = 0; i < want->size(); ++i) {
    if (fields((*got)[i]) != fields((*want)[i])) {
      return ::testing::AssertionFailure()
             << "entry " << i << " is " << ::testing::PrintToString(fields((*got)[i])) << ", not "
             << ::testing::PrintToString(fields((*want)[i]));
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
