#include "command/registry.h"

#include "command/about.h"
#include "command/book.h"
#include "command/buy.h"
#include "command/exchanges.h"
#include "command/markets.h"
#include "command/order.h"
#include "command/profits.h"
#include "command/sell.h"

namespace command {

namespace {

template <class T>
CommandFactory Factory(const CommandMeta* meta) {
  return [meta] { return std::make_unique<T>(meta); };
}

}  // namespace

Commands RegisterCommands(const CommandMeta* meta) {
  // clang-format off
  return {
      {"about", Factory<AboutCommand>(meta)},
      {"book", Factory<BookCommand>(meta)},
      {"buy", Factory<BuyCommand>(meta)},
      {"exchanges", Factory<ExchangesCommand>(meta)},
      {"markets", Factory<MarketsCommand>(meta)},
      {"order", Factory<OrderCommand>(meta)},
      {"profits", Factory<ProfitsCommand>(meta)},
      {"sell", Factory<SellCommand>(meta)},
  };
  // clang-format on
}

}  // namespace command
