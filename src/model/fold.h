// Case-blind comparison of names the user types (exchanges, currencies) with the program's own.
#pragma once

#include <string_view>

namespace model {

// Whether `input` equals the ASCII text `ascii` under simple Unicode case folding.
bool EqualFold(std::string_view input, std::string_view ascii);

}  // namespace model
