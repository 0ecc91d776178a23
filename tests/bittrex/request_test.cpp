// The pure parts of a Bittrex request: signature, values and URLs, without a server or a clock.
#include "bittrex/request.h"

#include <gtest/gtest.h>

namespace {

TEST(BittrexSign, MatchesHmacSha512OfTheWholeUrl) {
  // printf '%s' "$url" | openssl dgst -sha512 -hmac SECRET
  EXPECT_EQ(
      bittrex::Sign("https://api.bittrex.com/api/v1.1/market/getopenorders?apikey=KEY&nonce="
                    "1512140400000000000",
                    "SECRET"),
      "a219f1e9655c48404afc90edc6a32a5f5ef8d4d344216e62d41d010d1541f598e51df2f0b6a6ac7dc8bde71"
      "cb2e369217c1229af4422c404ffb3b945d34b4df1");
  // printf '' | openssl dgst -sha512 -hmac ''
  EXPECT_EQ(bittrex::Sign("", ""),
            "b936cee86c9f87aa5d3c6f2e84cb5a4239a5fe50480a6ec66b70ab5b1f4ac6730c6c515421b327ec1d6940"
            "2e53dfb49ad7381eb067b338fd7b0cb22247225d47");
}

TEST(BittrexValues, QuantitiesAndRatesHaveEightDecimals) {
  EXPECT_EQ(bittrex::Fixed8(0.5), "0.50000000");
  EXPECT_EQ(bittrex::Fixed8(1), "1.00000000");
  EXPECT_EQ(bittrex::Fixed8(0.000123456789), "0.00012346");
  EXPECT_EQ(bittrex::Fixed8(12345678.9), "12345678.90000000");
}

TEST(BittrexValues, BookTypeAndDepthAreBroughtIntoRange) {
  EXPECT_EQ(bittrex::BookType("sell"), "sell");
  EXPECT_EQ(bittrex::BookType("buy"), "buy");
  EXPECT_EQ(bittrex::BookType("asks"), "buy");
  EXPECT_EQ(bittrex::BookType(""), "buy");
  EXPECT_EQ(bittrex::BookDepth(10000), 100);
  EXPECT_EQ(bittrex::BookDepth(100), 100);
  EXPECT_EQ(bittrex::BookDepth(50), 50);
  EXPECT_EQ(bittrex::BookDepth(0), 1);
  EXPECT_EQ(bittrex::BookDepth(-5), 1);
  EXPECT_EQ(bittrex::UpperMarket("btc-ltc"), "BTC-LTC");
}

TEST(BittrexUrls, PublicQueryKeepsItsOrderAndEscapesValues) {
  const std::string base = "https://api.bittrex.com/api/v1.1";
  EXPECT_EQ(bittrex::PublicUrl(base, "public/getmarkets", {}), base + "/public/getmarkets");
  EXPECT_EQ(bittrex::PublicUrl(base, "public/getorderbook",
                               {{"market", "BTC-LTC"}, {"type", "buy"}, {"depth", "100"}}),
            base + "/public/getorderbook?market=BTC-LTC&type=buy&depth=100");
  // A market name cannot add keys or leave the query.
  EXPECT_EQ(bittrex::PublicUrl(base, "public/getticker", {{"market", "A&b=1 #"}}),
            base + "/public/getticker?market=A%26b%3D1+%23");
}

TEST(BittrexUrls, SignedQueryIsSortedWithKeyAndNonce) {
  const std::string base = "https://api.bittrex.com/api/v1.1";
  EXPECT_EQ(bittrex::SignedUrl(
                base, "market/buylimit",
                {{"market", "btc-LTC"}, {"quantity", "1.00000000"}, {"rate", "0.00012346"}}, "KEY",
                "1512140400000000000"),
            base +
                "/market/buylimit?apikey=KEY&market=btc-LTC&nonce=1512140400000000000"
                "&quantity=1.00000000&rate=0.00012346");
  EXPECT_EQ(bittrex::SignedUrl(base, "market/cancel", {{"uuid", "a-b"}}, "K y", "7"),
            base + "/market/cancel?apikey=K+y&nonce=7&uuid=a-b");
  EXPECT_EQ(bittrex::SignedUrl(base, "market/getopenorders", {}, "KEY", "7"),
            base + "/market/getopenorders?apikey=KEY&nonce=7");
}

}  // namespace
