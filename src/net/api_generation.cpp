#include "net/api_generation.h"

#include <string>

namespace net {

std::string_view ApiGenerationName(ApiGeneration generation) {
  return generation == ApiGeneration::v2018 ? "2018" : "current";
}

Result<ApiGeneration> ReadApiGeneration(std::string_view text) {
  // Empty counts as unset, as for every other variable.
  if (text.empty() || text == "current") return ApiGeneration::current;
  if (text == "2018") return ApiGeneration::v2018;
  return Fail("it must be current or 2018");
}

}  // namespace net
