// Placeholder until the Bittrex client is wired in: the adapter answers its table row, and every
// operation that would talk to Bittrex says that it is not available yet.
#include "model/bittrex.h"

#include <utility>

namespace model {

namespace {

constexpr int kDefaultPrec = 8;

std::unexpected<net::Error> NotYet() {
  return net::Fail("bittrex: not implemented yet");
}

}  // namespace

Bittrex::Bittrex(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

net::Status Bittrex::Buy(const Client&, const std::string&, Book&, double) {
  return NotYet();
}

net::Result<double> Bittrex::Get24hHigh(const std::string&) {
  return NotYet();
}

net::Result<Book> Bittrex::GetBook(const Client&, const std::string&, BookSide, double) {
  return NotYet();
}

net::Result<Client> Bittrex::GetClient(bool) {
  return NotYet();
}

net::Result<Orders> Bittrex::GetClosed(const Client&, const std::string&) {
  return NotYet();
}

const ExchangeInfo& Bittrex::GetInfo() const {
  return info_;
}

std::vector<Market> Bittrex::GetMarkets() {
  return {};
}

net::Result<Orders> Bittrex::GetOpened(const Client&, const std::string&) {
  return NotYet();
}

int Bittrex::GetPrec(const Client&, const std::string&) {
  return kDefaultPrec;
}

net::Result<double> Bittrex::GetTicker(const std::string&) {
  return NotYet();
}

bool Bittrex::IsMarket(const std::string&) {
  return false;
}

net::Result<std::string> Bittrex::Order(const Client&, const model::Order&) {
  return NotYet();
}

net::Status Bittrex::Sell(double, const Markets&, std::int64_t, bool) {
  return NotYet();
}

}  // namespace model
