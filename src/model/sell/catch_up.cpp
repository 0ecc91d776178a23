#include "model/sell/catch_up.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <utility>

#include "model/sell/buy_ledger.h"
#include "net/json_writer.h"
#include "pricing/decimal.h"
#include "pricing/pricing.h"

namespace model {

namespace {

// Exchanges keep amounts to 8 decimals, which may round a listed amount by half a unit.
constexpr double kAmountSlack = 1e-8;
// Beyond ten years no exchange keeps a history, and the seconds stay far from overflowing.
constexpr std::int64_t kLongestWindow = 10LL * 366 * 24 * 3600;

bool SameAmount(double a, double b) {
  return std::abs(a - b) <= kAmountSlack;
}

std::string Rfc3339(net::Clock::TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Whether `sell` was placed no earlier than `buy` filled. Exchanges write placing times to the
// second while executions carry fractions, and a loop places a sell within the second of the fill
// it reads: the fill's time counts from its whole second.
bool PlacedAfter(const PastSell& sell, const PastBuy& buy) {
  return std::chrono::floor<std::chrono::seconds>(buy.time) <= sell.placed;
}

// Lets `sell` answer the fills it fits at sell price `price`, oldest first: one whose amount is
// the sell's, else a run of fills next to each other that it sold together, as a loop sells the
// fills of one pass at one price together and small parts once their sum reaches the minimum.
bool Answer(std::vector<CatchUpFinding>& findings, const PastSell& sell, double price) {
  std::vector<CatchUpFinding*> fits;
  for (CatchUpFinding& finding : findings) {
    if (finding.verdict == CatchUpFinding::Verdict::Owed && finding.buy.market == sell.market &&
        finding.price == price && PlacedAfter(sell, finding.buy)) {
      fits.push_back(&finding);
    }
  }
  const auto answer = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      fits[i]->verdict = CatchUpFinding::Verdict::Answered;
      fits[i]->by = sell.id;
    }
    return true;
  };
  for (std::size_t i = 0; i < fits.size(); ++i) {
    if (SameAmount(fits[i]->quantity, sell.amount)) return answer(i, i + 1);
  }
  for (std::size_t from = 0; from < fits.size(); ++from) {
    pricing::Decimal sum;
    std::size_t to = from;
    while (to < fits.size() && sum.ToDouble() < sell.amount - kAmountSlack) {
      sum += pricing::Decimal(fits[to++]->quantity);
    }
    if (to - from > 1 && SameAmount(sum.ToDouble(), sell.amount)) return answer(from, to);
  }
  return false;
}

}  // namespace

net::Result<std::chrono::seconds> ParseCatchUpWindow(const std::string& text) {
  const auto invalid = [&] { return net::Fail("catch-up " + text + " is invalid"); };
  if (text.size() < 2) return invalid();
  std::int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 24 * 3600;
      break;
    default:
      return invalid();
  }
  std::int64_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return invalid();
    count = count * 10 + (c - '0');
    if (count > kLongestWindow) return invalid();
  }
  if (count == 0 || count * unit > kLongestWindow) return invalid();
  return std::chrono::seconds(count * unit);
}

std::vector<CatchUpFinding> FindOwed(const CatchUpHistory& history, double multiplier,
                                     const Markets& hold, const CatchUpMarkets& markets) {
  std::vector<CatchUpFinding> findings;
  for (const PastBuy& buy : history.buys) {
    CatchUpFinding finding;
    finding.buy = buy;
    findings.push_back(std::move(finding));
  }
  std::ranges::stable_sort(findings, {}, [](const CatchUpFinding& f) { return f.buy.time; });

  // What the loop sells for each fill: its order's share under the hold rule, oldest fill first,
  // as the loop would have answered them.
  BuyLedger ledger(hold);
  for (CatchUpFinding& finding : findings) {
    const PastBuy& buy = finding.buy;
    const pricing::Decimal share =
        ledger.Fill(buy.order.empty() ? buy.key : buy.order, buy.market, buy.amount,
                    BuyLedger::Amount::Part, {}, [&] { return markets.base(buy.market); });
    if (!(buy.price > 0)) {
      finding.verdict = CatchUpFinding::Verdict::Left;
      finding.why = "no buy price to sell from";
    } else if (!share.IsPositive()) {
      finding.verdict = CatchUpFinding::Verdict::Left;
      finding.why = "held: its buy order's share was sold with an earlier fill";
    } else {
      finding.quantity = share.ToDouble();
      finding.price = pricing::Multiply(buy.price, multiplier, markets.precision(buy.market));
    }
  }

  std::vector<const PastSell*> sells;
  for (const PastSell& sell : history.sells) sells.push_back(&sell);
  std::ranges::stable_sort(sells, {}, [](const PastSell* s) { return s->placed; });
  for (const PastSell* sell : sells) {
    const double price = pricing::RoundToPrecision(sell->price, markets.precision(sell->market));
    // The sell prices this sell can stand for, best first: its own, or where it is known only by
    // its executions, each one at or below theirs.
    std::vector<double> prices;
    for (const CatchUpFinding& finding : findings) {
      if (finding.verdict == CatchUpFinding::Verdict::Owed && finding.buy.market == sell->market &&
          PlacedAfter(*sell, finding.buy) &&
          (sell->executedPrice ? finding.price <= price : finding.price == price)) {
        prices.push_back(finding.price);
      }
    }
    std::ranges::sort(prices, std::greater<>{});
    const auto [last, end] = std::ranges::unique(prices);
    prices.erase(last, end);
    for (const double at : prices) {
      if (Answer(findings, *sell, at)) break;
    }
  }
  return findings;
}

std::string CatchUpLine(const CatchUpFinding& finding, bool test) {
  const PastBuy& buy = finding.buy;
  std::string line = "catch-up: buy " + (buy.order.empty() ? buy.key : buy.order);
  if (!buy.trade.empty()) line += " trade " + buy.trade;
  line += " " + buy.market + " " + net::json::FormatNumber(buy.amount) + " at " +
          net::json::FormatNumber(buy.price) + " filled " + Rfc3339(buy.time) + ": ";
  switch (finding.verdict) {
    case CatchUpFinding::Verdict::Owed:
      return line + (test ? "owed, would be answered by sell " : "answered now, sell ") +
             net::json::FormatNumber(finding.quantity) + " at " +
             net::json::FormatNumber(finding.price);
    case CatchUpFinding::Verdict::Answered:
      return line + "already answered by sell order " + finding.by;
    case CatchUpFinding::Verdict::Left:
      return line + "left, " + finding.why;
  }
  return line;
}

}  // namespace model
