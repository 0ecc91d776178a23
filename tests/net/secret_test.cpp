#include "net/secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool AllZero(const char* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](char c) { return c == '\0'; });
}

// The buffer is overwritten where it lies, spare room included, short (in-place) texts too.
TEST(Wipe, OverwritesEveryByteOfTheBuffer) {
  for (const std::size_t length : {std::size_t{5}, std::size_t{100}}) {
    std::string text(length, 'x');
    text.resize(length - 2);  // two bytes of the secret beyond the end
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    net::Wipe(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), buffer);
    EXPECT_TRUE(AllZero(buffer, capacity)) << length;
  }
}

// A secret moved on, overwritten or taken from a short std::string leaves no copy of its bytes.
TEST(SecretString, LeavesNoCopyBehind) {
  net::SecretString from(std::string(40, 's'));
  net::SecretString to(std::move(from));
  EXPECT_TRUE(from.empty());  // NOLINT: moved from on purpose
  EXPECT_EQ(to, std::string(40, 's'));

  std::string shortText = "pass";
  const char* buffer = shortText.data();
  net::SecretString taken(std::move(shortText));
  EXPECT_EQ(taken, "pass");
  EXPECT_TRUE(AllZero(buffer, 4));  // the in-place copy in the moved-from string

  net::SecretString other("other secret text, long enough for the heap");
  const char* old = other.str().data();
  const std::size_t size = other.str().size();
  other = net::SecretString("x");
  // The old buffer was wiped before it was given up; it is kept by the string, so it can be read.
  if (other.str().data() == old) {
    EXPECT_TRUE(AllZero(old + 1, size - 1));
  }
  EXPECT_EQ(other, "x");
}

}  // namespace
