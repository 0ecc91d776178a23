// The client_oid the program gives an order it places on today's Coinbase Exchange, so that the
// order can be looked up by it (GET /orders/client:<oid>) when the reply to placing it was lost.
#pragma once

#include <string>

namespace gdax {

// A random lower-case UUID of version 4 ("a0b1c2d3-e4f5-4a6b-8c7d-0e1f2a3b4c5d"), from the
// system's random source.
std::string NewClientOid();

// True for a lower-case UUID text of version 4 as NewClientOid writes it.
bool IsClientOid(const std::string& text);

}  // namespace gdax
