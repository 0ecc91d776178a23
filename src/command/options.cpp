/*
 * Turns raw option text into checked values for the commands, with each failure returned as a
 * ready message instead of being printed. Presence and text come from the flag scan, numbers from
 * its parsers, and exchange names are resolved against a table built on each call.
 */
#include "command/options.h"

#include <utility>

#include "command/flag.h"

namespace command {

net::Result<ChosenExchange> ExchangeOption(const CommandMeta& meta) {
  auto [name, present] = CheckFlag("exchange");
  if (!present) return net::Fail("missing argument: exchange");
  ChosenExchange chosen;
  chosen.table =
      meta.NewExchanges ? meta.NewExchanges(*meta.Services) : model::NewExchanges(*meta.Services);
  chosen.exchange = chosen.table.FindByName(name);
  // A bare --exchange counts as present with an empty name, so it is looked up like any other name
  // and not reported as missing.
  if (chosen.exchange == nullptr) return net::Fail("exchange " + name + " does not exist");
  return chosen;
}

net::Status CheckMarket(model::Exchange& exchange, const std::string& name) {
  if (!exchange.IsMarket(name)) return net::Fail("market " + name + " does not exist");
  return {};
}

// Stricter than RequiredCheckFlag: "--market=" fails here because its value is empty, but passes
// there because the option is present.
net::Result<std::string> RequiredFlag(std::string_view name) {
  std::string value = GetFlag(name);
  if (value.empty()) return net::Fail("missing argument: " + std::string(name));
  return value;
}

net::Result<std::string> RequiredCheckFlag(std::string_view name) {
  auto [value, present] = CheckFlag(name);
  if (!present) return net::Fail("missing argument: " + std::string(name));
  // A structured binding is not moved implicitly on return, so the move is spelled out to avoid a
  // copy.
  return std::move(value);
}

net::Result<double> FloatOption(std::string_view label, const std::string& text) {
  const auto value = ParseFloat(text);
  if (!value) return net::Fail(Invalid(label, text));
  return *value;
}

net::Result<std::int32_t> IntOption(std::string_view label, const std::string& text) {
  const auto value = ParseInt(text);
  if (!value) return net::Fail(Invalid(label, text));
  return *value;
}

net::Error Invalid(std::string_view label, std::string_view text) {
  std::string message(label);
  message += ' ';
  message += text;
  message += " is invalid";
  return net::Error{std::move(message)};
}

}  // namespace command
