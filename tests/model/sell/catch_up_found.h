// What a line of the look back at a sell loop's start says of its buy, in the terms of a table of
// cases: "<i> owed", "<i> by <j>" or "<i> left", where i and j count the ids of the orders the
// case made, from 0.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

inline std::string CatchUpFound(const std::string& line, const std::vector<std::string>& ids) {
  const auto index = [&](const std::string& id) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == id) return std::to_string(i);
    }
    return "unknown " + id;
  };
  const std::string prefix = "catch-up: buy ";
  const std::string buy = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
  const std::string verdict = line.substr(line.find("Z: ") + 3);
  const std::string by = "already answered by sell order ";
  if (verdict.starts_with(by)) return index(buy) + " by " + index(verdict.substr(by.size()));
  if (verdict.starts_with("answered now")) return index(buy) + " owed";
  if (verdict.starts_with("left")) return index(buy) + " left";
  return index(buy) + " " + verdict;
}

}  // namespace testsupport
