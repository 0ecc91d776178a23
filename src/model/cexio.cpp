// Placeholder until the CEX.IO client is wired in: the adapter answers its table row, and every
// operation that would talk to CEX.IO says that it is not available yet.
#include "model/cexio.h"

#include <utility>

namespace model {

namespace {

constexpr int kDefaultPrec = 8;

std::unexpected<net::Error> NotYet() {
  return net::Fail("cexio: not implemented yet");
}

}  // namespace

CexIo::CexIo(ExchangeInfo info, const Services& services)
    : info_(std::move(info)), services_(services) {}

net::Status CexIo::Buy(const Client&, const std::string&, Book&, double) {
  return NotYet();
}

net::Result<double> CexIo::Get24hHigh(const std::string&) {
  return NotYet();
}

net::Result<Book> CexIo::GetBook(const Client&, const std::string&, BookSide, double) {
  return NotYet();
}

net::Result<Client> CexIo::GetClient(bool) {
  return NotYet();
}

net::Result<Orders> CexIo::GetClosed(const Client&, const std::string&) {
  return NotYet();
}

const ExchangeInfo& CexIo::GetInfo() const {
  return info_;
}

std::vector<Market> CexIo::GetMarkets() {
  return {};
}

net::Result<Orders> CexIo::GetOpened(const Client&, const std::string&) {
  return NotYet();
}

int CexIo::GetPrec(const Client&, const std::string&) {
  return kDefaultPrec;
}

net::Result<double> CexIo::GetTicker(const std::string&) {
  return NotYet();
}

bool CexIo::IsMarket(const std::string&) {
  return false;
}

net::Result<std::string> CexIo::Order(const Client&, const model::Order&) {
  return NotYet();
}

net::Status CexIo::Sell(double, const Markets&, std::int64_t, bool) {
  return NotYet();
}

}  // namespace model
