// What the at-most-once rule costs an order request on loopback with TLS: a request marked
// `once` opens a connection of its own (TCP and TLS handshakes), while any other request rides
// the client's kept-alive connection.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "net/http.h"
#include "support/fake_http_server.h"
#include "support/test_tls.h"

namespace {

void Post(benchmark::State& state, bool once) {
  const auto& pki = testsupport::TestCertificates();
  testsupport::FakeHttpServer server(
      [](const testsupport::FakeRequest&) {
        return testsupport::FakeResponse::Json(R"({"id": "1", "price": "7350.00"})");
      },
      pki.server);
  net::HttpClient http({.caFile = pki.caFile});
  const net::HttpRequest request{.method = "POST",
                                 .url = server.BaseUrl() + "/api/v2/sell/btceur/",
                                 .headers = {},
                                 .body = "amount=0.5&price=7350.00",
                                 .once = once};
  // One request first, so the kept connection is open before the measured ones.
  if (!http.Send(request)) std::abort();
  for (auto _ : state) {
    auto response = http.Send(request);
    if (!response) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(response);
  }
}

void BM_PostOnKeptConnection(benchmark::State& state) {
  Post(state, false);
}
void BM_OrderRequestOnFreshConnection(benchmark::State& state) {
  Post(state, true);
}

BENCHMARK(BM_PostOnKeptConnection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderRequestOnFreshConnection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
