// The ways one reply body may arrive from the network, for readers that take it piece by piece.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace testsupport {

// The body whole; in pieces of 1, 2, 3 and 7 bytes (every boundary inside every token); and in
// two pieces split at every position.
inline std::vector<std::vector<std::string_view>> Arrivals(std::string_view body) {
  std::vector<std::vector<std::string_view>> ways{{body}};
  for (std::size_t size : {1, 2, 3, 7}) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < body.size(); at += size) pieces.push_back(body.substr(at, size));
    ways.push_back(std::move(pieces));
  }
  for (std::size_t at = 1; at < body.size(); ++at) {
    ways.push_back({body.substr(0, at), body.substr(at)});
  }
  return ways;
}

}  // namespace testsupport
