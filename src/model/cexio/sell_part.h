// CEX.IO's own part of the polling sell loop under the 2018 protocol (today's is
// sell_part_current.h; MakeCexIoSellPart picks one): the open orders of all pairs, an order that
// left the open list found executed in its pair's archive counted as executed, one fill per
// executed order of the archive (CEX.IO lists whole orders, never their parts) and one per order
// cancelled after a part of it was executed, for that part, and limit sell orders through the REST
// client. The archive is read pair by pair at a pace well within CEX.IO's request limit
// (archive_walk.h). A fill without a known side, or of nothing, is printed but not notified.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/sell/poll_part.h"
#include "model/services.h"

namespace cexio {
class Client;
}

namespace model {

class ArchiveWalk;

// The sell part of the protocol generation the services name.
std::unique_ptr<PollPart> MakeCexIoSellPart(const Services& services);

class CexIoSellPart final : public PollPart {
 public:
  // `services` must outlive the part.
  explicit CexIoSellPart(const Services& services);
  ~CexIoSellPart() override;

  std::string_view DisplayName() const override { return "CEX.IO"; }
  std::vector<std::string> CredentialNames() const override;
  void SetCredentials(const std::vector<std::string>& answers) override;

  net::Result<std::vector<PolledOrder>> FetchOpen() override;
  net::Result<std::vector<bool>> WereExecuted(const std::vector<PolledOrder>& gone) override;
  net::Result<std::vector<PolledFill>> FetchFills() override;
  net::Result<CatchUpHistory> FetchHistory(net::Clock::TimePoint since) override;
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override;

  int Precision(const std::string& market) override;
  Currency BaseCurrency(const std::string& market) override;
  bool MergesFillsAtOnePrice() const override { return false; }
  bool FillNoticeNeedsSide() const override { return true; }
  // The error that ended a pass's reading of the archive early.
  std::optional<net::Error> TakeFetchFailure() override;
  // The pairs the last pass read; the pair of a sell just sent is among the next pass's.
  bool FillsCover(const std::string& market) const override;
  // CEX.IO's least order amount of the pair, from the list of pairs the loop reads hourly.
  SellMinimum Minimum(const std::string& market) override;

 private:
  const Services& services_;
  std::unique_ptr<cexio::Client> client_;
  std::unique_ptr<ArchiveWalk> walk_;
  bool walked_ = false;         // whether the first read of every pair was done
  std::set<std::string> own_;   // the pairs of the latest open orders
  std::set<std::string> sent_;  // the pairs of sells sent since that pair was last read
};

}  // namespace model
