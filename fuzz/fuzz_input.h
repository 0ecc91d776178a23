// The shape every fuzz target reads its input in: the first byte picks which decoder gets the
// rest, which arrives as a reply body the way the HTTP layer leaves one (sometimes with simdjson's
// padding spare in its buffer).
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The pieces a body may arrive in: whole, or in pieces of 3 bytes.
inline std::vector<std::string_view> Pieces(std::string_view body, bool small) {
  if (!small) return {body};
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < body.size(); at += 3) pieces.push_back(body.substr(at, 3));
  return pieces;
}

// A book side read by the streaming reader (`read(pieces)`), from the body whole and in small
// pieces, and by the full decoders (`full(body)`). The streaming reader must read alike however
// the body arrives. It skips the other side unread, so it may accept what the full decoders
// refuse; whatever they accept, it must read alike. `price` and `size` read one entry.
template <class Read, class Full, class Price, class Size>
void CompareBookSides(const std::string& body, Read read, Full full, Price price, Size size) {
  const auto whole = read(Pieces(body, false));
  const auto pieces = read(Pieces(body, true));
  const auto same = [&](const auto& a, const auto& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return a.error().message == b.error().message;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (price((*a)[i]) != price((*b)[i]) || size((*a)[i]) != size((*b)[i])) return false;
    }
    return true;
  };
  if (!same(whole, pieces)) std::abort();
  const auto checked = full(body);
  if (checked && !same(whole, checked)) std::abort();
}

}  // namespace fuzz
