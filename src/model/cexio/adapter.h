// The CEX.IO adapter: the Exchange interface on top of the CEX.IO REST client. A market is named
// by its pair's two currency symbols joined by a hyphen, base first, as CEX.IO writes them
// ("BTC-USD"). Its client value is a std::shared_ptr<cexio::Api>, of the generation of the
// protocol that the services name (cexio/make_api.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/exchange.h"
#include "model/services.h"

namespace cexio {
class Api;
}

namespace model {

// A market name's two currency symbols.
struct CexIoPair {
  std::string symbol1;  // the base
  std::string symbol2;  // the quote
};

// symbol1, "-", symbol2.
std::string encodePair(std::string_view symbol1, std::string_view symbol2);
// The first two parts of `market` split at every "-" (further parts are ignored); fails with
// "Invalid market pair: <market>" when it has no hyphen.
net::Result<CexIoPair> decodePair(const std::string& market);

class CexIo final : public Exchange {
 public:
  // `services` must outlive the adapter.
  CexIo(ExchangeInfo info, const Services& services);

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
  // A client of the API base URL of the services, with the given credentials in the order of
  // cexio::CredentialNames (none for the public data alone).
  std::shared_ptr<cexio::Api> newClient(const std::vector<std::string>& credentials = {}) const;

  ExchangeInfo info_;
  const Services& services_;
};

// The decimal places of a price on `market` when the exchange lists none: 2 with base BTC, 4 with
// base ETH and a quote other than BTC, 8 otherwise and for a name that decodePair rejects.
int CexIoPrecision(const std::string& market);

}  // namespace model
