/*
 * Pins down the table of exchange adapters built from one Services value: its order, its lookup by
 * name and its JSON form. The fixture fills in the default endpoints, and a test that wants
 * another protocol or address changes services first and builds the table afterwards, so that the
 * change shows in GetInfo and in the encoded text. The last two tests need no table and check how
 * currency codes and market names turn into a Currency, with None for no match.
 */
#include "model/exchanges.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bitstamp/endpoint.h"
#include "gdax/endpoint.h"
#include "model/currency.h"
#include "model/endpoints.h"
#include "model/market.h"
#include "support/exchange_table_json.h"

namespace {

using model::Currency;

class ExchangeTable : public ::testing::Test {
 protected:
  ExchangeTable() { services.endpoints = net::DefaultEndpoints(model::AllEndpoints()); }

  model::Services services;
};

TEST_F(ExchangeTable, HoldsTheFourAdaptersInTableOrder) {
  const model::Exchanges table = model::NewExchanges(services);
  // A wrong size ends the test here, so the indexing below cannot run past the end.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0]->GetInfo().Name, "GDAX");
  EXPECT_EQ(table[1]->GetInfo().Name, "Bittrex");
  EXPECT_EQ(table[2]->GetInfo().Name, "Bitstamp");
  EXPECT_EQ(table[3]->GetInfo().Name, "CexIo");
}

TEST_F(ExchangeTable, FindByNameFoldsCaseAndNeverMatchesOtherText) {
  const model::Exchanges table = model::NewExchanges(services);
  struct Case {
    // A std::string keeps its length, so the entry with a trailing NUL reaches the lookup as nine
    // bytes, eight letters and the NUL, and must not match the eight-letter name.
    std::string input;
    const char* found;  // null: nothing is found
  } cases[] = {
      {"gdax", "GDAX"},
      {"GDAX", "GDAX"},
      {"bitstamp", "Bitstamp"},
      {"BITSTAMP", "Bitstamp"},
      {"Bitstamp", "Bitstamp"},
      {"bItTrEx", "Bittrex"},
      {"cexio", "CexIo"},
      {"bit\xC5\xBFtamp", "Bitstamp"},  // U+017F LONG S folds to s
      {"BIT\xC5\xBFTAMP", "Bitstamp"},
      {"CEX.IO", nullptr},
      {"", nullptr},
      {"bitstam", nullptr},
      {"bitstamps", nullptr},
      {" bitstamp", nullptr},
      {std::string("bitstamp\0", 9), nullptr},
      {"B\xC4\xB0tstamp", nullptr},  // U+0130 has no simple folding to i
      {"B\xC4\xB1tstamp", nullptr},  // U+0131 dotless i
      {"bit\xC1\xB3tamp", nullptr},  // overlong encoding of s
      {"bit\xC5", nullptr},          // cut sequence at the end
      {"bitstamp\xFF", nullptr},
      {"\xE2\x84", nullptr},
      {"bit\xC5\xBF", nullptr},
  };
  for (const Case& c : cases) {
    const model::Exchange* found = table.FindByName(c.input);
    if (c.found == nullptr) {
      EXPECT_EQ(found, nullptr) << c.input;
    } else {
      ASSERT_NE(found, nullptr) << c.input;
      EXPECT_EQ(found->GetInfo().Name, c.found) << c.input;
    }
  }
  // The result points at the table's own element, not at a copy, so keep the table alive while
  // using it.
  EXPECT_EQ(table.FindByName("gdax"), table[0].get());
}

TEST_F(ExchangeTable, EncodesEveryRowWithEmptyMembersLeftOut) {
  const auto json = model::EncodeExchanges(model::NewExchanges(services));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, testsupport::kPublicExchangesJson);
}

TEST_F(ExchangeTable, ShowsTheGenerationEachExchangeSpeaksOnlyUnderTodaysProtocols) {
  const struct {
    net::ApiGeneration chosen;
    std::vector<std::string> shown;  // in table order: GDAX, Bittrex, Bitstamp, CexIo
  } cases[] = {
      {net::ApiGeneration::v2018, {"", "", "", ""}},
      {net::ApiGeneration::current, {"current", "2018", "current", "current"}},
  };
  for (const auto& c : cases) {
    services.api = c.chosen;
    const model::Exchanges table = model::NewExchanges(services);
    std::vector<std::string> shown;
    for (const auto& exchange : table) shown.push_back(exchange->GetInfo().Api);
    EXPECT_EQ(shown, c.shown);
  }
  // Relies on the loop's last case having left services.api at current; with the cases swapped,
  // the fragments below would not be found.
  const std::string json = model::EncodeExchanges(model::NewExchanges(services)).value();
  EXPECT_NE(json.find(R"("country":"Luxembourg","api":"current"})"), std::string::npos) << json;
  // The fragment runs on into the next row's name, which ties the value to the row just before
  // Bittrex, GDAX. The next check ties 2018 to Bittrex in the same way.
  EXPECT_NE(json.find(R"("country":"USA","api":"current"},{"name":"Bittrex")"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("country":"USA","api":"2018"},{"name":"Bitstamp")"), std::string::npos)
      << json;
}

TEST_F(ExchangeTable, ShowsTheAddressesInEffect) {
  services.endpoints.Set(bitstamp::kRestEndpoint, "http://127.0.0.1:8080/api/v2");
  services.endpoints.Set(gdax::kRestSandboxEndpoint, "");
  const model::Exchanges table = model::NewExchanges(services);
  EXPECT_EQ(table[2]->GetInfo().REST.URI, "http://127.0.0.1:8080/api/v2");
  const std::string json = model::EncodeExchanges(table).value();
  // The brace closes right after uri: with its address set to empty, the sandbox member is left
  // out.
  EXPECT_NE(json.find(R"("rest":{"uri":"https://api.exchange.coinbase.com"},)"), std::string::npos);
}

TEST(NewCurrency, FoldsCaseOfTheCode) {
  struct Case {
    // The long s entry is written as two literals because D is a hex digit: joined, the escape
    // would be read as BFD instead of BF.
    std::string input;
    Currency currency;
  } cases[] = {
      {"btc", Currency::BTC},
      {"BTC", Currency::BTC},
      {"Dash", Currency::DASH},
      {"usd", Currency::USD},
      {"zec", Currency::ZEC},
      {"U\xC5\xBF"
       "D",
       Currency::USD},
      {"XBT", Currency::None},
      {"", Currency::None},
      {"EU", Currency::None},
      {"EURO", Currency::None},
      {"eur\xFF", Currency::None},
      {"btc ", Currency::None},
  };
  for (const Case& c : cases) EXPECT_EQ(model::NewCurrency(c.input), c.currency) << c.input;
}

TEST(GetCurrency, TakesTheFirstMarketWithExactlyThatName) {
  const std::vector<model::Market> markets{
      {"BTC-EUR", Currency::BTC, Currency::EUR},
      {"ETH-EUR", Currency::ETH, Currency::EUR},
      {"ETH-EUR", Currency::LTC, Currency::EUR},
  };
  // Two markets carry this name, with bases ETH and LTC, and the earlier one decides. Unlike the
  // exchange lookup, this one minds the case of the name.
  EXPECT_EQ(model::GetCurrency(markets, "ETH-EUR"), Currency::ETH);
  EXPECT_EQ(model::GetCurrency(markets, "BTC-EUR"), Currency::BTC);
  EXPECT_EQ(model::GetCurrency(markets, "btc-eur"), Currency::None);
  EXPECT_EQ(model::GetCurrency(markets, ""), Currency::None);
  EXPECT_EQ(model::GetCurrency({}, "BTC-EUR"), Currency::None);
}

}  // namespace
