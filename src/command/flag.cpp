/*
 * Keeps one process-wide copy of the command line, answers option lookups by scanning it front to
 * back, and turns option text into numbers. SetProcessArgs has to run before the first lookup,
 * since until then the list is empty and no name matches. The two parsers don't touch that list;
 * they accept a text only when it is consumed to its last character.
 */
#include "command/flag.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace command {

namespace {

std::vector<std::string>& ProcessArgs() {
  static std::vector<std::string> args;
  return args;
}

// The name need only begin the word after its dashes, so --top=4 also matches "to".
bool Matches(std::string_view word, std::string_view name) {
  if (word.starts_with("--") && word.substr(2).starts_with(name)) return true;
  return word.starts_with("-") && word.substr(1).starts_with(name);
}

}  // namespace

void SetProcessArgs(std::vector<std::string> args) { ProcessArgs() = std::move(args); }

void SetProcessArgs(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  SetProcessArgs(std::move(args));
}

std::string GetFlag(std::string_view name) {
  for (const std::string& word : ProcessArgs()) {
    if (!Matches(word, name)) continue;
    // A match without "=" is passed over here, while CheckFlag stops at it: for "--size --size=2"
    // this returns "2", CheckFlag an empty value and true.
    if (const auto eq = word.find('='); eq != std::string::npos) return word.substr(eq + 1);
  }
  return {};
}

std::pair<std::string, bool> CheckFlag(std::string_view name) {
  for (const std::string& word : ProcessArgs()) {
    if (!Matches(word, name)) continue;
    const auto eq = word.find('=');
    return {eq == std::string::npos ? std::string{} : word.substr(eq + 1), true};
  }
  return {{}, false};
}

std::optional<double> ParseFloat(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes no leading plus, so it is stripped first; the second sign check keeps "+-5"
  // from being read as -5.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
  }
  // from_chars would also take "nan(chars)" and hexadecimal digits, which are no option values.
  if (digits.empty() || digits.find_first_of("()xXpP") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    // "010" gives 8 and "08" fails, as 8 is no octal digit; a lone "0" stays decimal.
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  // The negative side reaches one further: -2147483648 passes, 2147483648 does not. Negating in 64
  // bits keeps that lowest value from overflowing.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (magnitude > limit) return std::nullopt;
  const auto signedValue = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -signedValue : signedValue);
}

}  // namespace command
