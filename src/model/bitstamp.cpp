// Placeholder until the Bitstamp client is wired in: the adapter answers its table row, and every
// operation that would talk to Bitstamp says that it is not available yet.
#include "model/bitstamp.h"

#include <utility>

namespace model {

namespace {

constexpr int kDefaultPrec = 8;

std::unexpected<net::Error> NotYet() {
  return net::Fail("bitstamp: not implemented yet");
}

}  // namespace

Bitstamp::Bitstamp(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

net::Status Bitstamp::Buy(const Client&, const std::string&, Book&, double) {
  return NotYet();
}

net::Result<double> Bitstamp::Get24hHigh(const std::string&) {
  return NotYet();
}

net::Result<Book> Bitstamp::GetBook(const Client&, const std::string&, BookSide, double) {
  return NotYet();
}

net::Result<Client> Bitstamp::GetClient(bool) {
  return NotYet();
}

net::Result<Orders> Bitstamp::GetClosed(const Client&, const std::string&) {
  return NotYet();
}

const ExchangeInfo& Bitstamp::GetInfo() const {
  return info_;
}

std::vector<Market> Bitstamp::GetMarkets() {
  return {};
}

net::Result<Orders> Bitstamp::GetOpened(const Client&, const std::string&) {
  return NotYet();
}

int Bitstamp::GetPrec(const Client&, const std::string&) {
  return kDefaultPrec;
}

net::Result<double> Bitstamp::GetTicker(const std::string&) {
  return NotYet();
}

bool Bitstamp::IsMarket(const std::string&) {
  return false;
}

net::Result<std::string> Bitstamp::Order(const Client&, const model::Order&) {
  return NotYet();
}

net::Status Bitstamp::Sell(double, const Markets&, std::int64_t, bool) {
  return NotYet();
}

}  // namespace model
