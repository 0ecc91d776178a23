// Bitstamp's own part of the polling sell loop: open orders and the transaction history of all
// markets, an order that left the open list with a transaction counted as executed, one fill per
// transaction, and limit sell orders through the wire client of the services' generation. The
// history is read back page after page until the transactions that an earlier read had seen
// (history_reader.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/exchange.h"
#include "model/sell/poll_part.h"
#include "model/services.h"

namespace bitstamp {
class Api;
}

namespace model {

struct HistoryRead;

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
  net::Result<CatchUpHistory> FetchHistory(net::Clock::TimePoint since) override;
  net::Result<std::string> PlaceSell(const std::string& market, double quantity,
                                     double price) override;

  int Precision(const std::string& market) override;
  Currency BaseCurrency(const std::string& market) override;
  bool MergesFillsAtOnePrice() const override { return true; }
  bool FillNoticeNeedsSide() const override { return false; }

 private:
  // The id below which a read of the history may stop: the newest id that the read before the
  // last one saw, so that every read overlaps the last by a pass; 0 once the history was read
  // empty; nothing before the first read.
  std::optional<std::uint64_t> Floor() const;
  // Notes what a read of the history saw.
  void Mark(const HistoryRead& read);

  Exchange& adapter_;
  const Services& services_;
  std::vector<Market> markets_;
  std::unique_ptr<bitstamp::Api> client_;
  bool read_ = false;                      // whether the history was read once
  std::optional<std::uint64_t> marks_[2];  // the newest ids of the last two reads, older first
  // Of each order that a fetch of the open orders listed, the floor of the history that a
  // transaction of it can lie above: the reads' newest id at its latest listing (nothing before
  // the first read). Kept for the orders of the open list that the loop compares, no others.
  std::map<std::string, std::optional<std::uint64_t>> listedAbove_;
  std::vector<std::string> lastListed_;  // the order ids of the latest fetch of the open orders
};

}  // namespace model
