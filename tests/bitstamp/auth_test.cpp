// The pure parts of a request signed with today's X-Auth headers, checked against signatures
// worked out by hand from the documented string to sign (with openssl dgst -sha256 -hmac).
#include "bitstamp/auth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// The documentation's own example, with a fixed key, secret, nonce and timestamp.
bitstamp::AuthRequest Transactions() {
  // The body is not empty, so signing this request brings the content type in. Tests that need
  // another path or no body change their own copy and leave the other fields as they are.
  return {.method = "POST",
          .host = "www.bitstamp.net",
          .path = "/api/v2/user_transactions/",
          .query = "",
          .body = "offset=1",
          .nonce = "f93c979d-b00d-43a9-9b9c-fd4cd9547fa6",
          .timestamp = "1567755304968"};
}

// Flattens each header to "name: value", so one ElementsAre checks names, values and the order of
// the headers together.
std::vector<std::string> Texts(const std::vector<net::HttpHeader>& headers) {
  std::vector<std::string> texts;
  for (const auto& header : headers) texts.push_back(header.name + ": " + header.value);
  return texts;
}

TEST(AuthSignature, SignsTheDocumentedStringWithABody) {
  const bitstamp::AuthRequest request = Transactions();
  // The parts are joined with no separator at all: the key runs straight into POST, and the
  // timestamp into v2. The empty query leaves no trace, not even a question mark.
  EXPECT_EQ(bitstamp::StringToSign(request, "my-key"),
            "BITSTAMP my-keyPOSTwww.bitstamp.net/api/v2/user_transactions/"
            "application/x-www-form-urlencodedf93c979d-b00d-43a9-9b9c-fd4cd9547fa6"
            "1567755304968v2offset=1");
  // printf '%s' '<the string above>' | openssl dgst -sha256 -hmac my-secret
  EXPECT_EQ(bitstamp::AuthSignature(request, "my-key", "my-secret"),
            "19cbd6c5f9453ff6019cd988713d459e4ad462bea403d65da90c00a5744136fb");
}

TEST(AuthSignature, LeavesTheContentTypeOutWithoutABody) {
  bitstamp::AuthRequest request = Transactions();
  request.path = "/api/v2/open_orders/all/";
  request.body = "";
  // Without a body the nonce follows the path directly and the string ends at v2. Signing the
  // content type here would give another signature than the one expected below.
  EXPECT_EQ(bitstamp::StringToSign(request, "my-key"),
            "BITSTAMP my-keyPOSTwww.bitstamp.net/api/v2/open_orders/all/"
            "f93c979d-b00d-43a9-9b9c-fd4cd9547fa61567755304968v2");
  EXPECT_EQ(bitstamp::AuthSignature(request, "my-key", "my-secret"),
            "6ec12504828421024452a0d095303dac5553101ac539336b8b363a4457693e38");
}

TEST(AuthHeaders, CarryTheContentTypeOnlyWithABody) {
  bitstamp::AuthRequest request = Transactions();
  // AuthHeaders does not compute the signature: it carries the caller's "abc" through unchanged,
  // so this test needs no secret.
  EXPECT_THAT(Texts(bitstamp::AuthHeaders(request, "my-key", "abc")),
              ElementsAre("X-Auth: BITSTAMP my-key", "X-Auth-Signature: abc",
                          "X-Auth-Nonce: f93c979d-b00d-43a9-9b9c-fd4cd9547fa6",
                          "X-Auth-Timestamp: 1567755304968", "X-Auth-Version: v2",
                          "Content-Type: application/x-www-form-urlencoded"));
  request.body = "";
  EXPECT_THAT(Texts(bitstamp::AuthHeaders(request, "my-key", "abc")),
              ElementsAre("X-Auth: BITSTAMP my-key", "X-Auth-Signature: abc",
                          "X-Auth-Nonce: f93c979d-b00d-43a9-9b9c-fd4cd9547fa6",
                          "X-Auth-Timestamp: 1567755304968", "X-Auth-Version: v2"));
}

// A reply is signed over the nonce and timestamp of its request, which ties it to that one
// request. Neither the key, the method nor the path takes part.
TEST(ReplySignature, SignsNonceTimestampContentTypeAndBody) {
  // printf '%s' 'f93c...fa61567755304968application/json[]' | openssl dgst -sha256 -hmac my-secret
  EXPECT_EQ(bitstamp::ReplySignature("f93c979d-b00d-43a9-9b9c-fd4cd9547fa6", "1567755304968",
                                     "application/json", "[]", "my-secret"),
            "2f1c00377f78ec55ce98d77a59b120d605e7ce47ed731585220da55a112b8771");
}

// The port stays with the host, and the colons inside a bracketed IPv6 address do not end it. An
// address without a path gives an empty path, not "/".
TEST(SplitAddress, GivesTheHostWithItsPortAndThePath) {
  const struct {
    const char* address;
    const char* host;
    const char* path;
  } cases[] = {
      {"https://www.bitstamp.net/api/v2/ticker/btceur/", "www.bitstamp.net",
       "/api/v2/ticker/btceur/"},
      {"http://127.0.0.1:40123/api/v2/buy/btceur/", "127.0.0.1:40123", "/api/v2/buy/btceur/"},
      {"https://[::1]:8443/api/v2", "[::1]:8443", "/api/v2"},
      {"https://www.bitstamp.net", "www.bitstamp.net", ""},
  };
  for (const auto& c : cases) {
    const bitstamp::AddressParts parts = bitstamp::SplitAddress(c.address);
    EXPECT_EQ(parts.host, c.host) << c.address;
    EXPECT_EQ(parts.path, c.path) << c.address;
  }
}

}  // namespace
