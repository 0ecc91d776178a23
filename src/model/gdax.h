// The GDAX adapter. Its client is not wired in yet: it answers its table row and reports every
// other operation as not implemented.
#pragma once

#include <utility>

#include "model/services.h"
#include "model/unavailable.h"

namespace model {

class Gdax final : public UnavailableExchange {
 public:
  Gdax(ExchangeInfo info, const Services&) : UnavailableExchange(std::move(info), "gdax", 5) {}
};

}  // namespace model
