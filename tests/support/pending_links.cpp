// TEMPORARY stand-ins for functions whose own source files are not on this branch yet (exchange
// table, pricing, Pushover, HTTP). They let the command tests link; delete this file as soon as
// the real definitions are merged.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/exchanges.h"
#include "net/http.h"
#include "notify/pushover.h"
#include "pricing/pricing.h"

namespace model {

namespace {

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

Exchange* Exchanges::FindByName(std::string_view name) const {
  for (const auto& exchange : *this) {
    if (EqualFolded(exchange->GetInfo().Name, name)) return exchange.get();
  }
  return nullptr;
}

Exchanges NewExchanges(const Services&) { return {}; }

Currency NewCurrency(std::string_view data) {
  for (std::size_t i = 1; i < CurrencyString.size(); ++i) {
    if (EqualFolded(CurrencyString[i], data)) return static_cast<Currency>(i);
  }
  return Currency::None;
}

Currency GetCurrency(const std::vector<Market>& markets, std::string_view market) {
  for (const Market& m : markets) {
    if (m.Name == market) return m.Base;
  }
  return Currency::None;
}

}  // namespace model

namespace pricing {

double RoundToPrecision(double x, int prec) {
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", prec, x);
  return std::strtod(text, nullptr);
}

double Multiply(double price, double multiplier, int prec) {
  return RoundToPrecision(price * multiplier, prec);
}

}  // namespace pricing

namespace notify {

net::Result<PushoverKeys> PushoverPromptForKeys(const passphrase::Prompt& prompt) {
  PushoverKeys keys;
  auto app = prompt("Pushover Application Key");
  if (!app) return net::Fail(app.error());
  keys.appKey = *app;
  if (keys.appKey.empty()) return keys;
  auto user = prompt("Pushover User Key");
  if (!user) return net::Fail(user.error());
  keys.userKey = *user;
  return keys;
}

net::Status PushoverVerifyRecipient(const Pushover&, std::string_view, std::string_view) {
  return {};
}

net::Status PushoverSendMessage(const Pushover&, std::string_view, std::string_view,
                                std::string_view, std::string_view) {
  return net::Fail("pushover: not linked");
}

}  // namespace notify

namespace net {

struct HttpClient::Impl {};
HttpClient::HttpClient(HttpOptions) : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;
Result<HttpResponse> HttpClient::Send(const HttpRequest&) { return Fail("http: not linked"); }

}  // namespace net

namespace testing_support {

int PendingLinksAnchor() { return 0; }

}  // namespace testing_support
