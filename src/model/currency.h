// The currencies the program knows, by their codes.
#pragma once

#include <array>
#include <string_view>

namespace model {

enum class Currency : int { None = 0, EUR, USD, BTC, BCH, ETH, LTC, XRP, DASH, ZEC };
inline constexpr std::array<std::string_view, 10> CurrencyString{
    "", "EUR", "USD", "BTC", "BCH", "ETH", "LTC", "XRP", "DASH", "ZEC"};

// The currency's code, or "" for None.
std::string_view String(Currency currency);

// The currency whose code equals `data` with case folded ("btc" is BTC); None when there is none.
Currency NewCurrency(std::string_view data);

}  // namespace model
