#include "command/about.h"

#include <chrono>
#include <ctime>
#include <string_view>

namespace command {

namespace {

// Set at build time (-DDIPHARVESTER_DONATION_ADDRESS=...); empty when the build names none.
constexpr std::string_view kDonationAddress = DIPHARVESTER_DONATION_ADDRESS;

std::string DonationRequest() {
  if (kDonationAddress.empty()) return " to its maker.";
  return " to its maker at\nthis address: " + std::string(kDonationAddress);
}

int LocalYear(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_year + 1900;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string AboutText(const std::string& appName, int year) {
  const std::string text = "\n" + appName +
                           " is a command-line trading bot that follows a simple but proven\n"
                           "strategy: buy the dip, then sell those trades as soon as possible, "
                           "preferably\non the same day.\n"
                           "\n"
                           "Disclaimer: never spend money on crypto that you cannot afford to "
                           "lose. Use\nat your own risk.\n"
                           "\n" +
                           appName +
                           " is free to use. If the bot makes money for you, please consider a\n"
                           "donation in BTC" +
                           DonationRequest() +
                           "\n"
                           "\n"
                           "Copyright (c) " +
                           std::to_string(year) + " the maker of this bot. Happy trading!\n";
  return std::string(Trim(text));
}

std::string AboutCommand::Help() const {
  return "Usage: ./dipharvester about";
}

std::string AboutCommand::Synopsis() const {
  return "About " + Meta().AppName + ".";
}

int AboutCommand::Run(const std::vector<std::string>&) {
  const auto now =
      Services().clock != nullptr ? Services().clock->Now() : std::chrono::system_clock::now();
  *Services().out << AboutText(Meta().AppName, LocalYear(now)) << '\n';
  return 0;
}

}  // namespace command
