// The GDAX adapter: the Exchange interface on top of the GDAX REST client. It turns GDAX's
// records into the shared model and the commands' requests into GDAX calls, and keeps the
// product list (fetched once) behind GetPrec. Its client value is a
// std::shared_ptr<gdax::GdaxClient>.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/exchange.h"
#include "model/services.h"

namespace gdax {
class GdaxClient;
struct GdaxProduct;
}  // namespace gdax

namespace model {

class Gdax final : public Exchange {
 public:
  // `services` must outlive the adapter.
  Gdax(ExchangeInfo info, const Services& services);
  ~Gdax() override;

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

  // A client of the production REST API, or of the sandbox one when `sandbox` is set, signing
  // with the given credentials (all empty for a public client). Every REST call of a sandbox
  // run goes through such a client, so a rehearsal never reaches the production exchange.
  std::shared_ptr<gdax::GdaxClient> NewClient(std::string secret, std::string key,
                                              std::string passphrase, bool sandbox = false) const;
  // The markets of GDAX's product list as `client` reads it, in the exchange's order; fails with
  // the client's error, or when a product's sizes are not decimal numbers inside strings.
  net::Result<std::vector<Market>> FetchMarkets(gdax::GdaxClient& client) const;
  // The ids of the kept product list ("BTC-EUR", ...), fetched through `client` on first use;
  // an error when it cannot be had.
  net::Result<std::vector<std::string>> ProductIds(const Client& client);

 private:
  // The product list, fetched through `client` on first use and kept for the adapter's life;
  // null when `client` holds no GDAX client or the fetch fails (the next call tries again).
  const std::vector<gdax::GdaxProduct>* getProducts(const Client& client);

  ExchangeInfo info_;
  const Services& services_;
  std::optional<std::vector<gdax::GdaxProduct>> products_;
};

}  // namespace model
