/*
 * Answers for an exchange that cannot be traded on yet, without sending a request. Operations that
 * can report failure all return the one error made by NotYet, headed by the wire name. Those whose
 * return type has no room for an error give fixed answers instead, partly from what the
 * constructor stored.
 */
#include "model/unavailable.h"

#include <utility>

namespace model {

UnavailableExchange::UnavailableExchange(ExchangeInfo info, std::string wireName, int defaultPrec)
    : info_(std::move(info)), wireName_(std::move(wireName)), defaultPrec_(defaultPrec) {}

// Returning std::unexpected rather than a result lets this one helper serve every return type,
// from a plain status to a client or a book.
std::unexpected<net::Error> UnavailableExchange::NotYet() const {
  return net::Fail(wireName_ + ": not implemented yet");
}

net::Status UnavailableExchange::Buy(const Client&, const std::string&, Book&, double) {
  return NotYet();
}

net::Result<double> UnavailableExchange::Get24hHigh(const std::string&) {
  return NotYet();
}

net::Result<Book> UnavailableExchange::GetBook(const Client&, const std::string&, BookSide,
                                               double) {
  return NotYet();
}

net::Result<Client> UnavailableExchange::GetClient(bool) {
  return NotYet();
}

net::Result<Orders> UnavailableExchange::GetClosed(const Client&, const std::string&) {
  return NotYet();
}

const ExchangeInfo& UnavailableExchange::GetInfo() const {
  return info_;
}

// An empty list carries no error, so a caller cannot tell it from an exchange that has no markets.
std::vector<Market> UnavailableExchange::GetMarkets() {
  return {};
}

net::Result<Orders> UnavailableExchange::GetOpened(const Client&, const std::string&) {
  return NotYet();
}

// The same precision for every market, and no failure to show that it was not looked up.
int UnavailableExchange::GetPrec(const Client&, const std::string&) {
  return defaultPrec_;
}

net::Result<double> UnavailableExchange::GetTicker(const std::string&) {
  return NotYet();
}

bool UnavailableExchange::IsMarket(const std::string&) {
  return false;
}

net::Result<std::string> UnavailableExchange::Order(const Client&, const model::Order&) {
  return NotYet();
}

// Returns at once, before any prompt or loop.
net::Status UnavailableExchange::Sell(double, const Markets&, std::int64_t, bool) {
  return NotYet();
}

}  // namespace model
