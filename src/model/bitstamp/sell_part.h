// Bitstamp's own part of the polling sell loop: open orders and the transaction history of all
// markets, an order that left the open list with a transaction counted as executed, one fill per
// transaction, and limit sell orders through the wire client of the services' generation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/exchange.h"
#include "model/sell/poll_part.h"
#include "model/services.h"

namespace bitstamp {
class Api;
}

namespace model {

class BitstampSellPart final : public PollPart {
 public:
  // `adapter` gives the markets and their precision; it and `services` must outlive the part.
  BitstampSellPart(Exchange& adapter, const Services& services);
  ~BitstampSellPart() override;

  std::string_view DisplayName() const override { return "Bitstamp"; }
  std::vector<std::string> CredentialNames() const override;
  void SetCredentials(const std::vector<std::string>& answers) override;

  net::Result<std::vector<PolledOrder>> FetchOpen() override;
  net::Result<std::vector<bool>> WereExecuted(const std::vector<PolledOrder>& gone) override;
  net::Result<std::vector<PolledFill>> FetchFills() override;
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override;

  int Precision(const std::string& market) override;
  Currency BaseCurrency(const std::string& market) override;
  bool MergesFillsAtOnePrice() const override { return true; }
  bool FillNoticeNeedsSide() const override { return false; }

 private:
  Exchange& adapter_;
  const Services& services_;
  std::vector<Market> markets_;
  std::unique_ptr<bitstamp::Api> client_;
};

}  // namespace model
