#include "sim/bitstamp/markets.h"

#include <cctype>

namespace sim {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

BitstampMarket Make(std::string base, std::string quote, double start, int priceDecimals,
                    double minAmount, double minimumValue, std::string minimum) {
  MarketTerms terms{base, quote, start, priceDecimals, 8, minAmount};
  return BitstampMarket{std::move(terms), Lower(base + quote), minimumValue, std::move(minimum)};
}

}  // namespace

std::string BitstampMarket::Pair() const {
  return terms.base + "/" + terms.quote;
}

std::string BitstampMarket::Base() const {
  return Lower(terms.base);
}

std::string BitstampMarket::Quote() const {
  return Lower(terms.quote);
}

const std::vector<BitstampMarket>& BitstampMarkets() {
  // Every pair the bot knows is here, so that a command that walks them all finds each. Bitstamp
  // refuses orders worth less than a minimum in the quote currency. The venue's
  // minimum amount, which also sets the size of its book's levels, stays below that value even
  // when the price has doubled, so that the value is what refuses small orders.
  static const std::vector<BitstampMarket> markets{
      Make("BTC", "EUR", 7000.00, 2, 0.0003, 5.0, "5.0 EUR"),
      Make("BTC", "USD", 8200.00, 2, 0.0003, 5.0, "5.0 USD"),
      Make("ETH", "EUR", 450.00, 2, 0.005, 5.0, "5.0 EUR"),
      Make("ETH", "BTC", 0.064, 8, 0.005, 0.001, "0.001 BTC"),
      Make("LTC", "EUR", 120.00, 2, 0.02, 5.0, "5.0 EUR"),
      Make("LTC", "BTC", 0.017, 8, 0.02, 0.001, "0.001 BTC"),
      Make("XRP", "EUR", 0.5, 5, 5, 5.0, "5.0 EUR"),
      Make("XRP", "BTC", 0.00007, 8, 5, 0.001, "0.001 BTC"),
  };
  return markets;
}

const BitstampMarket* FindBitstampMarket(std::string_view name) {
  for (const auto& market : BitstampMarkets()) {
    if (market.name == name) return &market;
  }
  return nullptr;
}

const BitstampMarket* BitstampMarketByKey(std::string_view key) {
  for (const auto& market : BitstampMarkets()) {
    if (market.terms.Key() == key) return &market;
  }
  return nullptr;
}

int BitstampCurrencyDecimals(std::string_view currency) {
  const std::string lower = Lower(std::string(currency));
  return lower == "eur" || lower == "usd" || lower == "gbp" ? 2 : 8;
}

std::map<std::string, double> BitstampDemoBalances() {
  return {{"EUR", 100000}, {"USD", 100000}, {"BTC", 10},
          {"ETH", 100},    {"LTC", 500},    {"XRP", 100000}};
}

}  // namespace sim
