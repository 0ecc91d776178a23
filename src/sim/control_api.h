// The simulator's control server, for scripts and tests beside the bot:
//
//   GET  /state  {"exchanges":[{"exchange":"Bitstamp","markets":[...],"balances":{...},
//                 "orders":[...],"fills":[...]}],"notices":[...]}: every venue's tickers,
//                 balances, orders and fills (newest first) and every Pushover notice
//   POST /price  form (or query) exchange=Bitstamp&market=BTC-EUR&price=9000: puts that
//                 market's price there at once (Venue::SetPrice) and fills what it crosses;
//                 each cancel=<order id> given is then cancelled as the user does by hand, before
//                 a crossed order's next part fills (a buy filled in part, then cancelled);
//                 {"exchange":...,"market":...,"price":...} or 400 {"error":"..."}
#pragma once

#include <vector>

#include "sim/event_log.h"
#include "sim/http_types.h"
#include "sim/pushover/api.h"
#include "sim/venue.h"

namespace sim {

class ControlApi {
 public:
  // `pushover` may be null.
  ControlApi(std::vector<Venue*> venues, const PushoverApi* pushover, EventLog& log);

  Response Handle(const Request& request);

 private:
  Response State() const;
  Response SetPrice(const Request& request);

  std::vector<Venue*> venues_;
  const PushoverApi* pushover_;
  EventLog& log_;
};

}  // namespace sim
