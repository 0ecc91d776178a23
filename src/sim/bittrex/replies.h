// Bittrex's replies (REST API version 1.1) in the shapes of its documented examples: the envelope
// {"success", "message", "result"} around every answer, the markets, ticker, summary and book, and
// an order as the open-order list, the order history and the order lookup each show it. Numbers
// are JSON numbers with 8 decimals, times in Bittrex's layout without a zone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/venue.h"

namespace sim::bittrex_replies {

// A market as public/getmarkets lists it.
struct Listing {
  MarketTerms terms;
  std::string baseLong;   // "Litecoin": the traded currency's name
  std::string quoteLong;  // "Bitcoin": the name of the currency of the prices
  std::string created;    // "2014-02-13T00:00:00"
};

// {"success":true,"message":"","result":<result>}; `result` is JSON text.
std::string Success(std::string_view result);
// {"success":false,"message":<message>,"result":null}, as Bittrex refuses a request.
std::string Refusal(std::string_view message);

std::string Markets(const std::vector<Listing>& markets);
std::string TickerOf(const Ticker& ticker);
// The one-element list of public/getmarketsummary.
std::string Summary(const Listing& market, const Ticker& ticker, std::size_t openBuys,
                    std::size_t openSells);
// One side of the book: [{"Quantity":...,"Rate":...}, ...].
std::string BookSide(const std::vector<Level>& levels);

// The order as market/getopenorders lists it; `name` is its market's Bittrex name.
std::string OpenOrder(const Order& order, const std::string& name);
// The order as account/getorderhistory lists it.
std::string ClosedOrder(const Order& order, const std::string& name);
// The order as account/getorder shows it; `feeRate` gives the commission reserved.
std::string Detail(const Order& order, const std::string& name, double feeRate);

}  // namespace sim::bittrex_replies
