// Errors are values: every operation that can fail returns a Result<T> (or Status when there is
// no value) whose error is a short lower-case text saying what failed, such as
// "missing argument: exchange". Nothing throws across module borders.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace net {

struct Error {
  std::string message;
  // True only when the peer answered and refused the request, so it was not carried out (an
  // exchange's error reply). False for every failure whose outcome is unknown: no answer, a time
  // limit, a 5xx, a reply cut off or unreadable.
  bool refused = false;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

// Fail("market " + name + " does not exist") reads as the error it returns.
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

inline std::unexpected<Error> Fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

// The error of a request the peer answered and refused.
inline std::unexpected<Error> Refused(std::string message) {
  return std::unexpected<Error>(Error{std::move(message), true});
}

}  // namespace net
