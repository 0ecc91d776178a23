// The option checks that several commands share: the exchange named by --exchange, the market,
// required values, and numbers with the "<option> <value> is invalid" message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command/command.h"
#include "model/exchange.h"
#include "model/exchanges.h"
#include "net/result.h"

namespace command {

// The exchange chosen with --exchange, together with the table that owns it.
struct ChosenExchange {
  model::Exchanges table;
  model::Exchange* exchange = nullptr;
};

// Reads --exchange with CheckFlag and finds it in a new table: "missing argument: exchange" when
// the option is absent, "exchange <name> does not exist" when no exchange has that name.
net::Result<ChosenExchange> ExchangeOption(const CommandMeta& meta);

// Fails with "market <name> does not exist" unless `name` is one of the exchange's markets.
net::Status CheckMarket(model::Exchange& exchange, const std::string& name);

// GetFlag's value of `name`; "missing argument: <name>" when it is empty.
net::Result<std::string> RequiredFlag(std::string_view name);

// CheckFlag's value of `name` (possibly empty); "missing argument: <name>" when it is absent.
net::Result<std::string> RequiredCheckFlag(std::string_view name);

// `text` read as a decimal number; "<label> <text> is invalid" when it is none.
net::Result<double> FloatOption(std::string_view label, const std::string& text);

// `text` read as a 32-bit integer; "<label> <text> is invalid" when it is none.
net::Result<std::int32_t> IntOption(std::string_view label, const std::string& text);

// The error "<label> <text> is invalid".
net::Error Invalid(std::string_view label, std::string_view text);

}  // namespace command
