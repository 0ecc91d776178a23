// Which generation of the exchanges' protocols the program speaks: the exchanges' protocols as
// they are documented today, or the 2018 ones the program spoke first (kept for the exchanges and
// the tests that still speak them). The choice is made once, from DIPHARVESTER_API, and each
// exchange's wire client is made for it; an exchange without a client of today's protocol keeps
// speaking 2018.
#pragma once

#include <string_view>

#include "net/result.h"

namespace net {

enum class ApiGeneration {
  current,  // today's protocols, the default
  v2018,    // the 2018 protocols
};

// The variable that chooses the generation.
inline constexpr char kApiVariable[] = "DIPHARVESTER_API";

// "current" or "2018", as the variable and the exchange table write it.
std::string_view ApiGenerationName(ApiGeneration generation);

// The generation a value of DIPHARVESTER_API names: "" and "current" today's, "2018" the old
// ones. Fails, saying what is allowed, for any other text.
Result<ApiGeneration> ReadApiGeneration(std::string_view text);

}  // namespace net
