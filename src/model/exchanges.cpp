// The exchange table in code: one row per supported exchange, with the addresses in effect for
// this run (the defaults or their environment overrides), and the case-blind name look-up.
#include "model/exchanges.h"

#include "bitstamp/endpoint.h"
#include "bittrex/endpoint.h"
#include "cexio/endpoint.h"
#include "gdax/endpoint.h"
#include "model/bitstamp/adapter.h"
#include "model/bittrex/adapter.h"
#include "model/cexio/adapter.h"
#include "model/gdax/adapter.h"
#include "model/fold.h"
#include "net/json_writer.h"

namespace model {

namespace {

ExchangeInfo GdaxInfo(const net::Endpoints& e) {
  return {.Name = "GDAX",
          .URL = "https://exchange.coinbase.com",
          .REST = {.URI = e[gdax::kRestEndpoint], .Sandbox = e[gdax::kRestSandboxEndpoint]},
          .WebSocket = {.URI = e[gdax::kFeedEndpoint], .Sandbox = e[gdax::kFeedSandboxEndpoint]},
          .Country = "USA"};
}

ExchangeInfo BittrexInfo(const net::Endpoints& e) {
  return {.Name = "Bittrex",
          .URL = "https://bittrex.com",
          .REST = {.URI = e[bittrex::kRestEndpoint], .Sandbox = ""},
          .WebSocket = {},
          .Country = "USA"};
}

ExchangeInfo BitstampInfo(const net::Endpoints& e) {
  return {.Name = "Bitstamp",
          .URL = "https://www.bitstamp.net",
          .REST = {.URI = e[bitstamp::kRestEndpoint], .Sandbox = ""},
          .WebSocket = {},
          .Country = "Luxembourg"};
}

ExchangeInfo CexIoInfo(const net::Endpoints& e) {
  return {.Name = "CexIo",
          .URL = "https://cex.io",
          .REST = {.URI = e[cexio::kRestEndpoint], .Sandbox = ""},
          .WebSocket = {},
          .Country = "United Kingdom"};
}

// What a row shows of its generation: nothing under the 2018 protocols, whose table stays as it
// always was; under today's, the generation its client speaks. Bitstamp, CEX.IO and GDAX (as
// Coinbase Exchange) have clients of today's protocols; Bittrex is closed and keeps its 2018 one for
// the simulator.
std::string Shown(const Services& services, bool hasTodaysClient) {
  if (services.api == net::ApiGeneration::v2018) return "";
  return std::string(
      net::ApiGenerationName(hasTodaysClient ? services.api : net::ApiGeneration::v2018));
}

void WriteEndpoint(net::json::Writer& w, const Endpoint& endpoint) {
  w.BeginObject();
  if (!endpoint.URI.empty()) w.Key("uri").String(endpoint.URI);
  if (!endpoint.Sandbox.empty()) w.Key("sandbox").String(endpoint.Sandbox);
  w.EndObject();
}

}  // namespace

Exchange* Exchanges::FindByName(std::string_view name) const {
  for (const auto& exchange : *this) {
    if (EqualFold(name, exchange->GetInfo().Name)) return exchange.get();
  }
  return nullptr;
}

Exchanges NewExchanges(const Services& services) {
  const net::Endpoints& e = services.endpoints;
  const auto with = [](ExchangeInfo info, std::string api) {
    info.Api = std::move(api);
    return info;
  };
  Exchanges table;
  table.push_back(std::make_unique<Gdax>(with(GdaxInfo(e), Shown(services, true)), services));
  table.push_back(
      std::make_unique<Bittrex>(with(BittrexInfo(e), Shown(services, false)), services));
  table.push_back(
      std::make_unique<Bitstamp>(with(BitstampInfo(e), Shown(services, true)), services));
  table.push_back(std::make_unique<CexIo>(with(CexIoInfo(e), Shown(services, true)), services));
  return table;
}

net::Result<std::string> EncodeExchanges(const Exchanges& exchanges) {
  net::json::Writer w;
  w.BeginArray();
  for (const auto& exchange : exchanges) {
    const ExchangeInfo& info = exchange->GetInfo();
    w.BeginObject().Key("name").String(info.Name).Key("url").String(info.URL);
    w.Key("rest");
    WriteEndpoint(w, info.REST);
    w.Key("websocket");
    WriteEndpoint(w, info.WebSocket);
    if (!info.Country.empty()) w.Key("country").String(info.Country);
    if (!info.Api.empty()) w.Key("api").String(info.Api);
    w.EndObject();
  }
  w.EndArray();
  return w.Take();
}

}  // namespace model
