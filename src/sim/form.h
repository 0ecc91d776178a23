// Reading application/x-www-form-urlencoded text (request bodies and query strings) in the
// simulator's stand-ins.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The name=value pairs of `text` in order, percent-decoded, '+' read as a space. A pair without
// '=' has an empty value; a bad percent escape is kept as it stands.
FormFields DecodeForm(std::string_view text);
// The value of the first field called `name`; empty when there is none.
std::string FormValue(const FormFields& fields, std::string_view name);
// Whether a field called `name` is there.
bool HasField(const FormFields& fields, std::string_view name);

}  // namespace sim
