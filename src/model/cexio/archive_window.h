// Today's CEX.IO lists the orders in a final status of every pair in one request (get_my_orders
// with "archived"), picked by when CEX.IO took them ("serverCreateTimestampFrom", required, at
// most 365 days back), newest first, 1000 to a page. The window reads what closed since the last
// reading with one request a pass, two or three at a busy time:
//
// - Its start follows the last successful reading, less an hour for the clocks' differences, so
//   an order taken since is listed at every reading for an hour or so after it closed.
// - An order taken earlier that closed since was open at the last look at the open orders: the
//   sell loop names it (Expect) when it leaves the open list, and the next reading goes back to
//   when it was taken and keeps, of what lies before the usual start, only the orders named. An
//   order too old for the window is asked for by its id.
//
// So every closed order is read, and read again only while it is at most an hour or so old: the
// loop's memory of what it answered outlasts that.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "cexio/current_client.h"
#include "net/clock.h"
#include "net/result.h"

namespace model {

class ArchiveWindow {
 public:
  // `client` and `clock` must outlive the window.
  ArchiveWindow(cexio::CurrentClient& client, net::Clock& clock);

  // Names an order that left the open list, taken at `createdMs` (0 when unknown): its final
  // record, if it has one, is among the next successful reading's.
  void Expect(const std::string& id, std::int64_t createdMs);
  // The closed orders of every pair since the window's start, with the ones named since the last
  // successful reading, newest first. A failure keeps the start and the orders named for the next
  // reading.
  net::Result<cexio::Orders> Read();

 private:
  cexio::CurrentClient& client_;
  net::Clock& clock_;
  std::optional<std::int64_t> start_;  // the usual start, ms; none before the first reading
  std::map<std::string, std::int64_t> expected_;  // by order id: when it was taken
};

}  // namespace model
