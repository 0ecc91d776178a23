// The Bitstamp adapter: the Exchange interface on top of a Bitstamp wire client. It turns
// Bitstamp's records into the shared model and the commands' requests into Bitstamp calls. Its
// client value is a std::shared_ptr<bitstamp::Api>, of the protocol generation of the services.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/exchange.h"
#include "model/services.h"

namespace bitstamp {
class Api;
}

namespace model {

class Bitstamp final : public Exchange {
 public:
  // `services` must outlive the adapter.
  Bitstamp(ExchangeInfo info, const Services& services);

  net::Status Buy(const Client& client, const std::string& market, Book& book,
                  double size) override;
  net::Result<double> Get24hHigh(const std::string& market) override;
  net::Result<Book> GetBook(const Client& client, const std::string& market, BookSide side,
                            double agg) override;
  net::Result<Client> GetClient(bool isPrivate) override;
  net::Result<Orders> GetClosed(const Client& client, const std::string& market) override;
  const ExchangeInfo& GetInfo() const override;
  std::vector<Market> GetMarkets() override;
  net::Result<Orders> GetOpened(const Client& client, const std::string& market) override;
  int GetPrec(const Client& client, const std::string& market) override;
  net::Result<double> GetTicker(const std::string& market) override;
  bool IsMarket(const std::string& name) override;
  net::Result<std::string> Order(const Client& client, const model::Order& order) override;
  net::Status Sell(double multiplier, const Markets& hold, std::int64_t level, bool sandbox,
                   const CatchUp& catchUp) override;

 private:
  // A client of the API base URL of the services, signing with `credentials` (none for the
  // public data).
  std::shared_ptr<bitstamp::Api> newClient(const std::vector<std::string>& credentials) const;

  ExchangeInfo info_;
  const Services& services_;
};

}  // namespace model
