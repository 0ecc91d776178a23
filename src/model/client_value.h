// What every adapter does first with a client value: find its own wire client in it, or refuse it.
#pragma once

#include <any>
#include <expected>
#include <memory>

#include "model/exchange.h"
#include "net/result.h"

namespace model {

// The wire client that `client` holds as a std::shared_ptr<Api>; null for a value of any other
// kind.
template <class Api>
Api* ClientOf(const Client& client) {
  const auto* held = std::any_cast<std::shared_ptr<Api>>(&client);
  return held == nullptr ? nullptr : held->get();
}

// The error of an operation given a client value that its adapter did not make.
std::unexpected<net::Error> InvalidClient();

}  // namespace model
