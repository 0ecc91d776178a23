// The CEX.IO adapter. Its client is not wired in yet: it answers its table row and reports every
// other operation as not implemented.
#pragma once

#include <utility>

#include "model/services.h"
#include "model/unavailable.h"

namespace model {

class CexIo final : public UnavailableExchange {
 public:
  CexIo(ExchangeInfo info, const Services&) : UnavailableExchange(std::move(info), "cexio", 8) {}
};

}  // namespace model
