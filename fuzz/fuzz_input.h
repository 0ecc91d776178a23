// The shape every fuzz target reads its input in: the first byte picks which decoder gets the
// rest, which arrives as a reply body the way the HTTP layer leaves one (sometimes with simdjson's
// padding spare in its buffer, so that the in-place parse is tried too).
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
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
  if ((input.choice & 0x80) != 0) input.body.reserve(input.body.size() + simdjson::SIMDJSON_PADDING);
  input.choice &= 0x7f;
  return input;
}

// Keeps a computed value alive so that the compiler cannot drop the call that made it.
template <class T>
void Use(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace fuzz
