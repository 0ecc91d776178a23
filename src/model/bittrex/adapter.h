// The Bittrex adapter: the Exchange interface on top of the Bittrex REST client. It turns
// Bittrex's records into the shared model and the commands' requests into Bittrex requests. Its
// client value is a std::shared_ptr<bittrex::BittrexClient>.
#pragma once

#include <memory>
#include <string>

#include "model/exchange.h"
#include "model/services.h"

namespace bittrex {
class BittrexClient;
}

namespace model {

class Bittrex final : public Exchange {
 public:
  // `services` must outlive the adapter.
  Bittrex(ExchangeInfo info, const Services& services);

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

  // A client of the API base URL of the services, signing with the given credentials (empty for
  // a public client).
  std::shared_ptr<bittrex::BittrexClient> NewClient(std::string key, std::string secret) const;

 private:
  ExchangeInfo info_;
  const Services& services_;
};

// The side of a Bittrex order type: "LIMIT_BUY" buys, "LIMIT_SELL" sells, anything else is none.
OrderSide SideOf(std::string_view orderType);

}  // namespace model
