// CEX.IO's own part of the polling sell loop under today's protocol (Spot Trading): the open
// orders of every pair in one request; the closed ones of every pair from the archive window
// (archive_window.h), one fill per order executed in full ("FILLED") and one per order cancelled
// after a part of it was executed, for that part; limit sell orders for the sub-account, each
// with a clientOrderId of the part's own, by which a sell whose reply was lost is looked for once
// before its outcome counts as unknown. The least amount and value of an order come from the
// list of pairs, read again hourly.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cexio/limits.h"
#include "cexio/order.h"
#include "model/sell/poll_part.h"
#include "model/services.h"

namespace cexio {
class CurrentClient;
}

namespace model {

class ArchiveWindow;

class CexIoCurrentSellPart final : public PollPart {
 public:
  // `services` must outlive the part.
  explicit CexIoCurrentSellPart(const Services& services);
  ~CexIoCurrentSellPart() override;

  std::string_view DisplayName() const override { return "CEX.IO"; }
  // The key, the secret and the sub-account the sells are placed for.
  std::vector<std::string> CredentialNames() const override;
  void SetCredentials(const std::vector<std::string>& answers) override;

  net::Result<std::vector<PolledOrder>> FetchOpen() override;
  // Reads the archive window now when an order left the open list; this pass's fills come from
  // the same reading.
  net::Result<std::vector<bool>> WereExecuted(const std::vector<PolledOrder>& gone) override;
  net::Result<std::vector<PolledFill>> FetchFills() override;
  net::Result<CatchUpHistory> FetchHistory(net::Clock::TimePoint since) override;
  // A failed reading of the list of pairs, which leaves the minimums as they were.
  std::optional<net::Error> TakeFetchFailure() override;
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override;

  // The pair's listed "pricePrecision", else CexIoPrecision.
  int Precision(const std::string& market) override;
  Currency BaseCurrency(const std::string& market) override;
  // The pair's "baseMin" and "quoteMin" as last listed; none before the list was read.
  SellMinimum Minimum(const std::string& market) override;
  bool MergesFillsAtOnePrice() const override { return false; }
  bool FillNoticeNeedsSide() const override { return true; }

 private:
  // Reads the list of pairs when it is an hour old, or was never read.
  void ListPairs();

  const Services& services_;
  std::unique_ptr<cexio::CurrentClient> client_;
  std::unique_ptr<ArchiveWindow> window_;
  std::map<std::string, std::int64_t>
      takenAt_;                               // the open orders seen, by id: serverCreateTimestamp
  std::optional<cexio::Orders> reading_;      // this pass's reading, taken by FetchFills
  std::map<std::string, cexio::Pair> pairs_;  // by market
  std::optional<net::Clock::SteadyPoint> listedAt_;
  std::optional<net::Error> listFailure_;
};

}  // namespace model
