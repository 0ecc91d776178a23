// Options of the form --name=value (one dash works too), found anywhere on the whole process
// command line by the beginning of the word: --exchanges=x matches the name "exchange". The
// dispatcher's argument list is not used; every call scans the process arguments anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace command {

// Sets the process command line (program path first) that GetFlag and CheckFlag scan.
void SetProcessArgs(std::vector<std::string> args);
void SetProcessArgs(int argc, const char* const* argv);

// The value after the first "=" of the first matching word that has one; "" when none has.
std::string GetFlag(std::string_view name);

// Whether any word matches, and the value of the first matching word ("" without "=").
std::pair<std::string, bool> CheckFlag(std::string_view name);

// A decimal number: optional sign, digits, optional fraction and exponent, or inf / nan in any
// case. Nothing when the text is no such number or lies outside the range of a double.
std::optional<double> ParseFloat(std::string_view text);

// A 32-bit signed integer whose base follows its prefix: 0x or 0X hexadecimal, a leading 0
// octal, otherwise decimal. Nothing when the text is no such number or lies outside the range.
std::optional<std::int32_t> ParseInt(std::string_view text);

}  // namespace command
