// Placeholder until the GDAX client is wired in: the adapter answers its table row, and every
// operation that would talk to GDAX says that it is not available yet.
#include "model/gdax.h"

#include <utility>

namespace model {

namespace {

constexpr int kDefaultPrec = 5;

std::unexpected<net::Error> NotYet() {
  return net::Fail("gdax: not implemented yet");
}

}  // namespace

Gdax::Gdax(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

net::Status Gdax::Buy(const Client&, const std::string&, Book&, double) {
  return NotYet();
}

net::Result<double> Gdax::Get24hHigh(const std::string&) {
  return NotYet();
}

net::Result<Book> Gdax::GetBook(const Client&, const std::string&, BookSide, double) {
  return NotYet();
}

net::Result<Client> Gdax::GetClient(bool) {
  return NotYet();
}

net::Result<Orders> Gdax::GetClosed(const Client&, const std::string&) {
  return NotYet();
}

const ExchangeInfo& Gdax::GetInfo() const {
  return info_;
}

std::vector<Market> Gdax::GetMarkets() {
  return {};
}

net::Result<Orders> Gdax::GetOpened(const Client&, const std::string&) {
  return NotYet();
}

int Gdax::GetPrec(const Client&, const std::string&) {
  return kDefaultPrec;
}

net::Result<double> Gdax::GetTicker(const std::string&) {
  return NotYet();
}

bool Gdax::IsMarket(const std::string&) {
  return false;
}

net::Result<std::string> Gdax::Order(const Client&, const model::Order&) {
  return NotYet();
}

net::Status Gdax::Sell(double, const Markets&, std::int64_t, bool) {
  return NotYet();
}

}  // namespace model
