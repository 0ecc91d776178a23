/*
 * Builds each JSON reply by joining strings, reading the records it is handed and keeping no state
 * between calls. Prices and amounts go through FixedText, money sums mostly through CurrencyText,
 * and times through BitstampTime, so a change to one of these helpers shows in many replies at
 * once. The order and trade writers take their ids from the id functions here. Market and currency
 * names are mostly pasted in unescaped, which holds as long as they contain no quotes or
 * backslashes.
 */
#include "sim/bitstamp/replies.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "net/json_writer.h"

namespace sim {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An amount of `currency` with the decimals Bitstamp shows it with; an amount too small for them
// keeps 8, so that a tiny trade never reads as nothing.
std::string CurrencyText(double amount, const std::string& currency) {
  // For "eur" the limit is half a cent: 0.003 would round to "0.00", so it is written
  // "0.00300000", while 0.006 becomes "0.01". Zero itself stays "0.00", and fabs applies the same
  // limit to negative amounts.
  const int decimals = BitstampCurrencyDecimals(currency);
  if (amount != 0 && std::fabs(amount) < 0.5 * std::pow(10.0, -decimals)) {
    return FixedText(amount, 8);
  }
  return FixedText(amount, decimals);
}

}  // namespace

// The reason is pasted in as it stands, so the caller has to pass finished JSON: a quoted string
// or the object BitstampFieldReason builds. The code is plain text and gets its quotes here; an
// empty one leaves the field out.
std::string BitstampErrorJson(std::string_view reasonJson, std::string_view code) {
  std::string body = R"({"status": "error", "reason": )";
  body += reasonJson;
  if (!code.empty()) body += R"(, "code": )" + net::json::Quote(code);
  return body + "}";
}

std::string BitstampFieldReason(std::string_view field, std::string_view message) {
  // The parentheses matter: with braces, the 1 and the bracket would be taken as a list of two
  // characters.
  std::string json(1, '{');
  json += net::json::Quote(field);
  json += ": [";
  json += net::json::Quote(message);
  return json + "]}";
}

// Rounding is left to printf. The buffer holds 63 characters, and a longer number would be cut
// short.
std::string FixedText(double number, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, number);
  std::string result = text;
  // A small negative such as -0.001 with two decimals prints as "-0.00". When the text holds
  // nothing but signs, zeros and the point, the minus is dropped; "-0.01" keeps its own.
  if (result.starts_with('-') && result.find_first_not_of("-0.") == std::string::npos) {
    result.erase(0, 1);
  }
  return result;
}

std::string BitstampTime(Time time, bool micro) {
  // Floor rounds toward the past, unlike duration_cast, so the clock and the fraction below stay
  // non-negative even for times before 1970.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const auto day = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{seconds - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()));
  std::string result = text;
  if (micro) {
    // The rest is under one second, so six padded digits always hold it: 322 microseconds give
    // ".000322". The buffer can be reused because its first text is already copied into the
    // result.
    const auto fraction =
        std::chrono::duration_cast<std::chrono::microseconds>(time - seconds).count();
    std::snprintf(text, sizeof text, ".%06ld", static_cast<long>(fraction));
    result += text;
  }
  return result;
}

std::uint64_t BitstampOrderId(std::uint64_t venueId) {
  return venueId;
}

// Undoes BitstampOrderId, so the two have to change together. The whole text must be digits: "12a"
// fails the end check, while an empty text, a sign or a number beyond 64 bits fails in from_chars.
// Zero is refused as well.
std::optional<std::uint64_t> VenueOrderId(std::string_view bitstampId) {
  std::uint64_t id = 0;
  const auto [end, ec] =
      std::from_chars(bitstampId.data(), bitstampId.data() + bitstampId.size(), id);
  if (ec != std::errc{} || end != bitstampId.data() + bitstampId.size() || id == 0) {
    return std::nullopt;
  }
  return id;
}

std::uint64_t BitstampTradeId(std::uint64_t venueFillId) {
  return venueFillId;
}

// The id and the type, 0 for a buy and 1 for a sell, are quoted here, whereas the cancel reply
// writes both bare.
std::string BitstampOrderJson(const Order& order, const BitstampMarket& market) {
  return R"({"id": ")" + std::to_string(BitstampOrderId(order.id)) + R"(", "datetime": ")" +
         BitstampTime(order.created) + R"(", "type": ")" + (order.side == Side::buy ? "0" : "1") +
         R"(", "price": ")" + FixedText(order.price, market.terms.priceDecimals) +
         R"(", "amount": ")" + FixedText(order.Remaining(), market.terms.amountDecimals) +
         R"(", "currency_pair": ")" + market.Pair() + R"(", "client_order_id": ""})";
}

std::string BitstampCancelJson(const Order& order, const BitstampMarket& market) {
  // The documented reply carries bare numbers here, unlike every other order reply.
  return R"({"id": )" + std::to_string(BitstampOrderId(order.id)) + R"(, "amount": )" +
         FixedText(order.Remaining(), market.terms.amountDecimals) + R"(, "price": )" +
         FixedText(order.price, market.terms.priceDecimals) + R"(, "type": )" +
         (order.side == Side::buy ? "0" : "1") + "}";
}

std::string BitstampTransactionJson(const Fill& fill, const BitstampMarket& market) {
  const std::string base = market.Base();
  const std::string quote = market.Quote();
  // Both signs hang on this flag. A buy of 0.5 BTC at 7000.00 EUR gives "btc": "0.50000000" and
  // "eur": "-3500.00"; a sell of the same size flips both. The fee keeps the sign it has in the
  // fill.
  const bool buy = fill.side == Side::buy;
  // A buy gains the base currency and spends the quote currency; a sell the other way round.
  const double quoteAmount = fill.price * fill.amount;
  std::string json = R"({"fee": ")" + CurrencyText(fill.fee, quote) + R"(", ")" + base + "_" +
                     quote + R"(": ")" + FixedText(fill.price, market.terms.priceDecimals) +
                     R"(", "datetime": ")" + BitstampTime(fill.time, true) + R"(", ")" + quote +
                     R"(": ")" + CurrencyText(buy ? -quoteAmount : quoteAmount, quote) +
                     R"(", "order_id": )" + std::to_string(BitstampOrderId(fill.orderId)) +
                     R"(, ")" + base + R"(": ")" +
                     FixedText(buy ? fill.amount : -fill.amount, market.terms.amountDecimals) +
                     R"(", "type": "2", "id": )" + std::to_string(BitstampTradeId(fill.id));
  // The money currencies the trade did not touch are listed as zero.
  for (const char* other : {"usd", "eur"}) {
    // Skipping the pair's own currencies keeps a key from appearing twice: BTC/EUR adds only
    // "usd", while ETH/BTC adds both.
    if (base != other && quote != other) json += R"(, ")" + std::string(other) + R"(": 0.0)";
  }
  return json + "}";
}

std::string BitstampOrderStatusJson(const Order& order, const std::vector<Fill>& fills,
                                    const BitstampMarket& market) {
  // Whatever is neither open nor filled reads as "Canceled", so a new Status value would land
  // there too.
  const char* status = order.status == Status::open     ? "Open"
                       : order.status == Status::filled ? "Finished"
                                                        : "Canceled";
  std::string json = R"({"id": )" + std::to_string(BitstampOrderId(order.id)) +
                     R"(, "datetime": ")" + BitstampTime(order.created) + R"(", "type": ")" +
                     (order.side == Side::buy ? "0" : "1") + R"(", "status": ")" + status +
                     R"(", "market": ")" + market.Pair() + R"(", "transactions": [)";
  bool first = true;
  for (const Fill& fill : fills) {
    // The list may hold fills of other orders; they are passed over here, and the rest keep the
    // order they came in.
    if (fill.orderId != order.id) continue;
    if (!first) json += ", ";
    first = false;
    json += R"({"tid": )" + std::to_string(BitstampTradeId(fill.id)) + R"(, "price": ")" +
            FixedText(fill.price, market.terms.priceDecimals) + R"(", ")" + market.Base() +
            R"(": ")" + FixedText(fill.amount, market.terms.amountDecimals) + R"(", ")" +
            market.Quote() + R"(": ")" + CurrencyText(fill.price * fill.amount, market.Quote()) +
            R"(", "fee": ")" + CurrencyText(fill.fee, market.Quote()) + R"(", "datetime": ")" +
            BitstampTime(fill.time, true) + R"(", "type": 2})";
  }
  // Only an open order reports a remainder. A cancelled one shows zero even if part of it never
  // traded.
  return json + R"(], "amount_remaining": ")" +
         FixedText(order.status == Status::open ? order.Remaining() : 0,
                   market.terms.amountDecimals) +
         R"("})";
}

std::string BitstampTickerJson(const Ticker& ticker, const BitstampMarket& market) {
  const int decimals = market.terms.priceDecimals;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(ticker.time.time_since_epoch()).count();
  // The "vwap" is the plain mean of high, low and last, with no weighting by volume: 7200, 6900
  // and 7050 give 7050.00.
  return R"({"high": ")" + FixedText(ticker.high, decimals) + R"(", "last": ")" +
         FixedText(ticker.last, decimals) + R"(", "timestamp": ")" + std::to_string(seconds) +
         R"(", "bid": ")" + FixedText(ticker.bid, decimals) + R"(", "vwap": ")" +
         FixedText((ticker.high + ticker.low + ticker.last) / 3, decimals) + R"(", "volume": ")" +
         FixedText(ticker.volume, 8) + R"(", "low": ")" + FixedText(ticker.low, decimals) +
         R"(", "ask": ")" + FixedText(ticker.ask, decimals) + R"(", "open": ")" +
         FixedText(ticker.open, decimals) + R"("})";
}

std::string BitstampBookJson(const std::vector<Level>& bids, const std::vector<Level>& asks,
                             const BitstampMarket& market, Time now) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const auto side = [&market](const std::vector<Level>& levels) {
    std::string json = "[";
    for (const Level& level : levels) {
      // A size above 1 means a level already follows the opening bracket. No levels give "[]", and
      // the levels stay in the order the caller passed.
      if (json.size() > 1) json += ", ";
      json += R"([")" + FixedText(level.price, market.terms.priceDecimals) + R"(", ")" +
              FixedText(level.amount, market.terms.amountDecimals) + R"("])";
    }
    return json + "]";
  };
  // Both stamps come from one reading, so they cannot disagree: 1512140400322000 microseconds give
  // the second 1512140400.
  return R"({"timestamp": ")" + std::to_string(micros / 1000000) + R"(", "microtimestamp": ")" +
         std::to_string(micros) + R"(", "bids": )" + side(bids) + R"(, "asks": )" + side(asks) +
         "}";
}

std::string BitstampBalanceJson(const std::map<std::string, Balance>& balances,
                                const std::vector<const BitstampMarket*>& markets, double feeRate) {
  // The set merges currencies that several markets share and sorts them, so BTC/EUR with ETH/EUR
  // lists btc, eur, eth once each.
  std::set<std::string> currencies;
  for (const BitstampMarket* market : markets) {
    currencies.insert(market->Base());
    currencies.insert(market->Quote());
  }
  std::string json = "{";
  const auto add = [&json](const std::string& name, const std::string& value) {
    if (json.size() > 1) json += ", ";
    json += net::json::Quote(name) + ": " + net::json::Quote(value);
  };
  for (const std::string& currency : currencies) {
    Balance balance;
    for (const auto& [name, held] : balances) {
      // Market currencies are in lower case, so a balance held under "EUR" has to be lowered to
      // match "eur". A currency without a match keeps the default Balance and is still listed.
      if (Lower(name) == currency) balance = held;
    }
    const int decimals = BitstampCurrencyDecimals(currency);
    add(currency + "_available", FixedText(balance.available, decimals));
    // The balance is the total, with reserved funds included: 90000 available and 10000 held give
    // "100000.00".
    add(currency + "_balance", FixedText(balance.available + balance.held, decimals));
    add(currency + "_reserved", FixedText(balance.held, decimals));
  }
  for (const BitstampMarket* market : markets) {
    // The rate arrives as a fraction and is shown in percent: 0.0025 becomes "0.25".
    add(market->name + "_fee", FixedText(feeRate * 100, 2));
  }
  return json + "}";
}

}  // namespace sim
