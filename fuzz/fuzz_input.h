// The shape every fuzz target reads its input in: the first byte picks which decoder gets the
// rest, which arrives as a reply body the way the HTTP layer leaves one (sometimes with simdjson's
// padding spare in its buffer, so that the in-place parse is tried too).
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

struct Input {
  std::uint8_t choice = 0;  // the first byte
  std::string body;         // the rest
};

inline Input Split(const std::uint8_t* data, std::size_t size) {
  Input input;
  if (size == 0) return input;
  input.choice = data[0];
  input.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The high bit of the first byte leaves room for parsing in place.
  if ((input.choice & 0x80) != 0)
    input.body.reserve(input.body.size() + simdjson::SIMDJSON_PADDING);
  input.choice &= 0x7f;
  return input;
}

// Keeps a computed value alive so that the compiler cannot drop the call that made it.
template <class T>
void Use(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

// A book side read twice: once from a body with padding spare, which the quick one-pass reader
// may take, and once from a body without, which only the full decoder reads. The quick reader
// skips the other side unread, so it may accept what the full one refuses; whatever the full one
// accepts, the quick one must read alike. `price` and `size` read one entry.
template <class Decode, class Price, class Size>
void CompareBookSides(const std::string& body, Decode decode, Price price, Size size) {
  std::string padded = body;
  padded.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  std::string bare;
  bare.reserve(body.size());
  bare.assign(body);
  if (bare.capacity() >= bare.size() + simdjson::SIMDJSON_PADDING) return;  // short: no way to tell
  const auto quick = decode(padded);
  const auto full = decode(bare);
  if (!full) return;
  if (!quick || quick->size() != full->size()) std::abort();
  for (std::size_t i = 0; i < full->size(); ++i) {
    if (price((*quick)[i]) != price((*full)[i]) || size((*quick)[i]) != size((*full)[i])) {
      std::abort();
    }
  }
}

}  // namespace fuzz
