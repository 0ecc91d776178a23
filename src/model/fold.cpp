#include "model/fold.h"

namespace model {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Whether `input` equals the ASCII text `ascii` under simple Unicode case folding. Besides the
// ASCII letters only two code points fold to an ASCII letter: U+212A KELVIN SIGN to k and
// U+017F LATIN SMALL LETTER LONG S to s. Every other non-ASCII byte, and so every invalid UTF-8
// sequence, makes the texts differ.
bool EqualFold(std::string_view input, std::string_view ascii) {
  std::size_t i = 0;
  for (const char want : ascii) {
    if (i >= input.size()) return false;
    const std::string_view rest = input.substr(i);
    char folded = 0;
    if (static_cast<unsigned char>(rest[0]) < 0x80) {
      folded = LowerAscii(rest[0]);
      i += 1;
    } else if (rest.starts_with("\xE2\x84\xAA")) {
      folded = 'k';
      i += 3;
    } else if (rest.starts_with("\xC5\xBF")) {
      folded = 's';
      i += 2;
    } else {
      return false;
    }
    if (folded != LowerAscii(want)) return false;
  }
  return i == input.size();
}

}  // namespace model
