/*
 * Runs the real program as a child process against local fakes and judges what it leaves behind.
 * The constructor gives the fake exchange its market, Run() starts one command and searches its
 * output for secrets, and TearDown() looks at the requests once the test is over. The fake lives
 * as long as the test, so a later Run() also searches for signatures received in earlier ones.
 * ErrorLineMessage() stands apart: it works only on the text of standard error that it is given.
 */
#include "program/program_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <regex>

#include "support/build_paths.h"
#include "support/test_tls.h"

namespace e2e {

namespace {

// Bids whose 10-wide steps are 7100 (10), 6850 (1.5 + 1.5), 6700 (5), 6500 (2), 6300 (1), 6100
// (0.5) and 4800 (8); asks whose 0.1-wide steps land on prices a double cannot hold exactly
// (7100.4 is 7100.400000000001 before rounding).
constexpr char kBook[] =
    R"({"timestamp": "1523543859", "microtimestamp": "1523543859123456",)"
    R"( "bids": [["7104.50", "10.00000000"], ["6852.10", "1.50000000"], ["6848.00", "1.50000000"],)"
    R"( ["6703.00", "5.00000000"], ["6500.00", "2.00000000"], ["6296.00", "1.00000000"],)"
    R"( ["6100.00", "0.50000000"], ["4800.00", "8.00000000"]],)"
    R"( "asks": [["7100.37", "0.25000000"], ["7100.44", "0.50000000"], ["7100.72", "1.25000000"],)"
    R"( ["7101.26", "2.00000000"]]})";

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

}  // namespace

std::vector<std::string> Secrets(const testsupport::FakeBitstamp& bitstamp) {
  std::vector<std::string> secrets{kKey, kSecret, kCustomer};
  for (const auto& call : bitstamp.Calls()) {
    // Public requests carry no signature. An empty text would be found in any output and fail
    // every leak check, so it is left out.
    if (const std::string signature = call.Value("signature"); !signature.empty()) {
      secrets.push_back(signature);
    }
  }
  return secrets;
}

ProgramFixture::ProgramFixture() : bitstamp({kKey, kSecret, kCustomer}) {
  bitstamp.SetOrderBook("btceur", kBook);
  bitstamp.SetTicker("btceur", "7000.00", "7500.00");
}

testsupport::ChildResult ProgramFixture::Run(const std::vector<std::string>& args,
                                             const std::vector<std::string>& typed) {
  testsupport::ChildOptions options;
  options.args = args;
  options.terminal = true;
  options.typed = typed;
  options.timeout = std::chrono::seconds(20);
  options.env = {{"DIPHARVESTER_BITSTAMP_REST", bitstamp.BaseUrl()},
                 {"DIPHARVESTER_PUSHOVER_API", pushover.BaseUrl()},
                 {"DIPHARVESTER_CA_FILE", testsupport::TestCertificates().caFile}};
  testsupport::ChildResult r = testsupport::RunChild(testsupport::BotProgram(), options);

  EXPECT_FALSE(r.timedOut) << "dipharvester did not end:\n" << r.err;
  EXPECT_EQ(r.signal, 0) << "dipharvester was ended by a signal:\n" << r.err;
  for (const std::string& secret : Secrets(bitstamp)) {
    EXPECT_THAT(r.out, Not(HasSubstr(secret))) << "on standard output";
    EXPECT_THAT(r.err, Not(HasSubstr(secret))) << "on standard error";
    EXPECT_THAT(r.terminal, Not(HasSubstr(secret))) << "on the terminal";
  }
  return r;
}

void ProgramFixture::TearDown() {
  EXPECT_THAT(bitstamp.Problems(), IsEmpty());
  EXPECT_THAT(pushover.Requests(), IsEmpty());
}

std::string ErrorLineMessage(const std::string& err, std::string_view file) {
  static const std::regex head(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[ERROR\] \S+\.cpp:[1-9]\d* )");
  const std::size_t end = err.find('\n');
  std::smatch match;
  // Only the head goes through the regex: the message may be a long page.
  const std::string firstLine = err.substr(0, end);
  // The first newline must also be the last character, which refuses a second line or a missing
  // line end. For empty text both sides wrap to the same largest value, and it is the regex that
  // then refuses it. match_continuous ties the head to the start of the line.
  if (end != err.size() - 1 ||
      !std::regex_search(firstLine, match, head, std::regex_constants::match_continuous)) {
    ADD_FAILURE() << "not one error log line:\n" << err;
    return "";
  }
  const std::string where = match.str(0);
  // The last colon in the head is the one before the line number, since those of the time come
  // earlier; cutting there leaves text that ends in the source path.
  EXPECT_THAT(where.substr(0, where.rfind(':')), ::testing::EndsWith(std::string(file)));
  // The matched head includes the space after the line number, so the message starts right behind
  // it.
  return firstLine.substr(static_cast<std::size_t>(match.length(0)));
}

}  // namespace e2e
