// The exchange table with the public addresses, as one line of JSON (without its line end): what
// the exchanges command prints and what the table encodes to.
#pragma once

namespace testsupport {

inline constexpr char kPublicExchangesJson[] =
    R"([{"name":"GDAX","url":"https://exchange.coinbase.com",)"
    R"("rest":{"uri":"https://api.exchange.coinbase.com",)"
    R"("sandbox":"https://api-public.sandbox.exchange.coinbase.com"},)"
    R"("websocket":{"uri":"wss://ws-feed.exchange.coinbase.com",)"
    R"("sandbox":"wss://ws-feed-public.sandbox.exchange.coinbase.com"},"country":"USA"},)"
    R"({"name":"Bittrex","url":"https://bittrex.com",)"
    R"("rest":{"uri":"https://api.bittrex.com/api/v1.1"},"websocket":{},"country":"USA"},)"
    R"({"name":"Bitstamp","url":"https://www.bitstamp.net",)"
    R"("rest":{"uri":"https://www.bitstamp.net/api/v2"},"websocket":{},"country":"Luxembourg"},)"
    R"({"name":"CexIo","url":"https://cex.io","rest":{"uri":"https://cex.io/api/"},)"
    R"("websocket":{},"country":"United Kingdom"}])";

}  // namespace testsupport
