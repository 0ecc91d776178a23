// The table of the four supported exchanges.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "model/exchange.h"
#include "model/market.h"
#include "model/services.h"

namespace model {

class Exchanges : public std::vector<std::unique_ptr<Exchange>> {
 public:
  // The first exchange whose name equals `name` with case folded; null when none does.
  Exchange* FindByName(std::string_view name) const;
};

// One new adapter of each kind (GDAX, Bittrex, Bitstamp, CEX.IO, in this order), working in
// `services`, which must outlive the table. Makes no request.
Exchanges NewExchanges(const Services& services);

// The table as compact JSON: [{"name":..,"url":..,"rest":{..},"websocket":{..},"country":..},..].
net::Result<std::string> EncodeExchanges(const Exchanges& exchanges);

}  // namespace model
