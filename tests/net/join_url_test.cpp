// Request URLs from a base URL and a path: the path goes before any query or fragment, and in
// folder mode exactly one slash stands between them when the base lacks its final one.
#include "net/join_url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using net::UrlJoin;

struct JoinCase {
  std::string base;
  std::string path;
  UrlJoin join;
  std::string url;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << c.base << " + " << c.path;
}

class JoinUrl : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinUrl, PutsThePathAtTheEndOfTheBasePath) {
  EXPECT_EQ(net::JoinUrl(GetParam().base, GetParam().path, GetParam().join), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinUrl,
    ::testing::Values(
        JoinCase{"https://www.bitstamp.net/api/v2", "/ticker/btceur/", UrlJoin::Append,
                 "https://www.bitstamp.net/api/v2/ticker/btceur/"},
        JoinCase{"http://127.0.0.1:8080/api/v2?x=1", "/user_transactions/", UrlJoin::Append,
                 "http://127.0.0.1:8080/api/v2/user_transactions/?x=1"},
        // As given: a second slash is not taken out.
        JoinCase{"http://h/api/", "/ticker/", UrlJoin::Append, "http://h/api//ticker/"},
        JoinCase{"http://h/a#top", "/b", UrlJoin::Append, "http://h/a/b#top"},
        JoinCase{"https://cex.io/api/", "ticker/BTC/USD", UrlJoin::InFolder,
                 "https://cex.io/api/ticker/BTC/USD"},
        JoinCase{"http://127.0.0.1:8080", "balance/", UrlJoin::InFolder,
                 "http://127.0.0.1:8080/balance/"},
        JoinCase{"http://127.0.0.1:8080/api?k=v", "order_book/ETH/BTC", UrlJoin::InFolder,
                 "http://127.0.0.1:8080/api/order_book/ETH/BTC?k=v"},
        JoinCase{"http://127.0.0.1:8080", "currency_limits", UrlJoin::InFolder,
                 "http://127.0.0.1:8080/currency_limits"},
        JoinCase{"http://127.0.0.1:8080/api", "currency_limits", UrlJoin::InFolder,
                 "http://127.0.0.1:8080/api/currency_limits"},
        JoinCase{"http://127.0.0.1:8080/api/?x=1", "open_orders/", UrlJoin::InFolder,
                 "http://127.0.0.1:8080/api/open_orders/?x=1"},
        JoinCase{"", "p", UrlJoin::InFolder, "/p"}));

}  // namespace
