// An exchange whose client is not wired in yet: it answers its row of the exchange table, has no
// markets, and every operation that would talk to the exchange fails with
// "<name>: not implemented yet".
#pragma once

#include <string>

#include "model/exchange.h"

namespace model {

class UnavailableExchange : public Exchange {
 public:
  // `wireName` names the exchange in errors ("gdax"); `defaultPrec` is what GetPrec answers.
  UnavailableExchange(ExchangeInfo info, std::string wireName, int defaultPrec);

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
  net::Status Sell(double multiplier, const Markets& hold, std::int64_t level,
                   bool sandbox) override;

 private:
  std::unexpected<net::Error> NotYet() const;

  ExchangeInfo info_;
  std::string wireName_;
  int defaultPrec_;
};

}  // namespace model
