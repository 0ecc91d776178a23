// Loosely typed JSON values (a member an exchange sends sometimes as a number, sometimes as a
// string) read as text or as a number. Text is read as a number by the one lenient rule of
// net::decode::ReadDecimal.
#pragma once

#include <string>

#include "net/json_value.h"

namespace empty {

// Text as is; an integer in decimal digits; a float in the shortest plain decimal text;
// anything else "".
std::string AsString(const net::json::Value& v);

// A float as is; an integer's value; text spelling a number (inf, infinity, nan in any case
// too) its value; anything else, and text out of a double's range, 0.
double AsFloat64(const net::json::Value& v);

}  // namespace empty
