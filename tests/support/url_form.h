// Bodies of type application/x-www-form-urlencoded, as the fake servers receive them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The fields of `body`, decoded ('+' and %XX escapes), in order; a '%' that starts no escape of
// two hex digits stays as it is.
FormFields DecodeForm(std::string_view body);

// The value of the first field called `name`; "" when there is none.
std::string FormValue(const FormFields& form, std::string_view name);

}  // namespace testsupport
