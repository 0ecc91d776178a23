// The Bittrex adapter. Its client is not wired in yet: it answers its table row and reports every
// other operation as not implemented.
#pragma once

#include <utility>

#include "model/services.h"
#include "model/unavailable.h"

namespace model {

class Bittrex final : public UnavailableExchange {
 public:
  Bittrex(ExchangeInfo info, const Services&)
      : UnavailableExchange(std::move(info), "bittrex", 8) {}
};

}  // namespace model
