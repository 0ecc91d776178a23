#include "command/registry.h"

#include "command/about.h"
#include "command/exchanges.h"

namespace command {

namespace {

template <class T>
CommandFactory Factory(const CommandMeta* meta) {
  return [meta] { return std::make_unique<T>(meta); };
}

}  // namespace

Commands RegisterCommands(const CommandMeta* meta) {
  return {
      {"about", Factory<AboutCommand>(meta)},
      {"exchanges", Factory<ExchangesCommand>(meta)},
  };
}

}  // namespace command
