// The program as the user meets it: run as a child process with a command line and environment.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/exchange_table_json.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildOptions;
using testsupport::ChildResult;

// Runs the bot with a given command line and environment and checks its exit code, its standard
// output and its standard error. Nearly all tests go through this helper, which puts the arguments
// into the options and starts the program without a terminal. They cover help, version, the
// exchange table, environment settings, shell completion and malformed arguments. The completion
// install tests add a temporary home directory, so that the startup file they change is not the
// user's. Unless a test names DIPHARVESTER_API, the child helper sets it to 2018.
ChildResult Dipharvester(std::vector<std::string> args, ChildOptions options = {}) {
  options.args = std::move(args);
  return testsupport::RunChild(testsupport::BotProgram(), options);
}

// The help printed for an empty command line, taken from the program itself so that other tests
// can compare against it without a copy of the text.
std::string GeneralHelp() {
  return Dipharvester({}).err;
}

const char* const kBuyHelp =
    "Usage: ./dipharvester buy [options]\n\nThe buy command opens new limit buy orders with the "
    "specified exchange.\n\nOptions:\n  --exchange = name\n  --market   = a valid market pair\n"
    "  --agg      = aggregate to nearest multiple of agg\n  --size     = amount of "
    "cryptocurrency to buy per order\n  --dip      = percentage that will kick the bot into "
    "action (optional, defaults to 4%)\n  --dist     = distribution/distance between your orders "
    "(optional, defaults to 2%)\n  --top      = number of orders to place in your book (optional, "
    "defaults to 4)\n  --max      = maximum price that you will want to pay for the coins "
    "(optional)\n  --test     = if included, merely reports what it would do (optional, defaults "
    "to false)\n  --repeat   = if included, repeats this command every X hours (optional, "
    "defaults to false)\n";

// The table as printed when a test does not name the protocol generation; the program ends it with
// one newline.
const std::string kExchangesJson = std::string(testsupport::kPublicExchangesJson) + "\n";

// A log line: local date and time, then the message.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

TEST(Program, WithoutArgumentsShowsTheGeneralHelpAndFails) {
  const ChildResult r = Dipharvester({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(
      r.err.starts_with("Usage: dipharvester [--version] [--help] <command> [<args>]\n"
                        "\nAvailable commands are:\n"
                        "    about        About dipharvester.\n"))
      << r.err;
  EXPECT_NE(r.err.find("\n    exchanges    Get a list of supported exchanges.\n"),
            std::string::npos);
  EXPECT_TRUE(r.err.ends_with(".\n\n"));
}

TEST(Program, ListsTheCommandsSortedAndAligned) {
  std::istringstream lines(GeneralHelp());
  std::vector<std::string> words;
  std::size_t synopsisColumn = 0;
  // Matches a command row: four spaces, a lower-case word, a gap and the synopsis. Other lines of
  // the help, such as the usage line, do not fit and are skipped.
  const std::regex row(R"(    ([a-z]+)( +)(\S.*))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    words.push_back(m[1]);
    // The start of the third group is the column of the synopsis, counted from 0. The first row
    // sets the column and later rows must agree with it.
    const auto column = static_cast<std::size_t>(m.position(3));
    if (synopsisColumn == 0) synopsisColumn = column;
    EXPECT_EQ(column, synopsisColumn) << line;
  }
  // Without at least two rows the sort check would pass on nothing.
  ASSERT_GE(words.size(), 2u);
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  std::size_t longest = 0;
  for (const std::string& word : words) longest = std::max(longest, word.size());
  // Four spaces of indent, the longest word and a gap of four: with "exchanges", 9 letters long,
  // the synopsis starts at column 4 + 9 + 4 = 17.
  EXPECT_EQ(synopsisColumn, 4 + longest + 4);
}

TEST(Program, PrintsItsVersionOnlyBeforeTheCommandWord) {
  for (const char* option : {"-v", "-version", "--version"}) {
    const ChildResult r = Dipharvester({option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_EQ(r.err, std::string(testsupport::BotVersion()) + "\n") << option;
    EXPECT_EQ(r.out, "") << option;
  }
  // After the command word -v no longer asks for the version: the command runs as usual and
  // standard error stays empty.
  const ChildResult r = Dipharvester({"about", "-v"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.starts_with("dipharvester is a command-line trading bot"));
  EXPECT_EQ(r.err, "");
}

TEST(Program, ShowsACommandsHelpWithoutRunningIt) {
  const ChildResult r = Dipharvester({"exchanges", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Usage: ./dipharvester exchanges\n");
  EXPECT_EQ(r.out, "");
  // A help option placed before the command word also shows that command's help, not the general
  // one.
  EXPECT_EQ(Dipharvester({"-h", "about"}).err, "Usage: ./dipharvester about\n");

  const ChildResult buy = Dipharvester({"buy", "--help"});
  EXPECT_EQ(buy.exitCode, 0);
  EXPECT_EQ(buy.err, kBuyHelp);
  EXPECT_EQ(buy.out, "");
}

TEST(Program, RefusesOptionsBeforeTheCommandWord) {
  const std::string message =
      "Invalid flags before the subcommand. If these flags are for\n"
      "the subcommand, please put them after the subcommand.\n\n";
  // The command is still recognised after the bad option, so its own usage follows the message,
  // but it does not run.
  const ChildResult r = Dipharvester({"-x", "about"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, message + "Usage: ./dipharvester about\n");
  EXPECT_EQ(r.out, "");

  const ChildResult buy = Dipharvester({"-x", "buy"});
  EXPECT_EQ(buy.exitCode, 1);
  EXPECT_EQ(buy.err, message + kBuyHelp);
}

TEST(Program, ReportsACommandErrorAsOneLogLine) {
  const ChildResult r = Dipharvester({"markets"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // regex_match must cover the whole of standard error, so a second line or any text around the
  // log line fails the test.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(kStamp + R"(\[ERROR\] \S+\.cpp:\d+ missing argument: exchange\n)")))
      << r.err;
}

TEST(Program, PrintsTheExchangeTable) {
  const ChildResult r = Dipharvester({"exchanges"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kExchangesJson);
  EXPECT_EQ(r.err, "");
}

TEST(Program, ShowsTheGenerationOfEachExchangeUnderTodaysProtocols) {
  // Both rounds must give the same table, because current is the program's own default. The
  // variable is named even when it has no value; left out, the helper would set 2018.
  for (const std::optional<std::string>& today :
       {std::optional<std::string>(), std::optional<std::string>("current")}) {
    ChildOptions options;
    options.env = {{"DIPHARVESTER_API", today}};
    const ChildResult r = Dipharvester({"exchanges"}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(R"("country":"Luxembourg","api":"current"})"), std::string::npos) << r.out;
    // The text runs on into the next row, which ties the match to the row just before Bittrex.
    EXPECT_NE(r.out.find(R"("country":"USA","api":"current"},{"name":"Bittrex")"), std::string::npos)
        << r.out;
    // The closing bracket ties this match to the last row of the table.
    EXPECT_NE(r.out.find(R"("country":"United Kingdom","api":"current"}])"), std::string::npos)
        << r.out;
    // CEX.IO's API of today has its own address.
    EXPECT_NE(r.out.find(R"("rest":{"uri":"https://trade.cex.io/api/spot/"})"), std::string::npos)
        << r.out;
  }
}

TEST(Program, ShowsAddressesReplacedThroughTheEnvironment) {
  ChildOptions options;
  // Plain http is accepted here because the host is a loopback address. Exchanges prints the
  // replaced addresses in place of the built-in ones.
  options.env = {{"DIPHARVESTER_BITSTAMP_REST", "http://127.0.0.1:9/api/v2"},
                 {"DIPHARVESTER_GDAX_WEBSOCKET", "ws://localhost:9"}};
  const ChildResult r = Dipharvester({"exchanges"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(R"("rest":{"uri":"http://127.0.0.1:9/api/v2"})"), std::string::npos);
  EXPECT_NE(r.out.find(R"("websocket":{"uri":"ws://localhost:9",)"), std::string::npos);
}

TEST(Program, ReportsABadEnvironmentLikeACommandError) {
  ChildOptions options;
  // Plain http to a host that is not loopback is refused, even though exchanges would merely print
  // the address.
  options.env = {{"DIPHARVESTER_BITSTAMP_REST", "http://www.bitstamp.net/api/v2"}};
  const ChildResult r = Dipharvester({"exchanges"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_match(
      r.err,
      std::regex(kStamp + R"(\[ERROR\] \S+main\.cpp:\d+ DIPHARVESTER_BITSTAMP_REST is )"
                          R"(invalid: http is allowed only for a loopback host; use https\n)")))
      << r.err;

  options.env = {{"DIPHARVESTER_API", "2019"}};
  const ChildResult api = Dipharvester({"exchanges"}, options);
  EXPECT_EQ(api.exitCode, 1);
  EXPECT_EQ(api.out, "");
  EXPECT_TRUE(std::regex_match(
      api.err, std::regex(kStamp + R"(\[ERROR\] \S+main\.cpp:\d+ DIPHARVESTER_API is )"
                                   R"(invalid: it must be current or 2018\n)")))
      << api.err;

  // The environment is checked before a command runs, so a bad value stops even about.
  options.env = {{"DIPHARVESTER_POLL_SECONDS", "0"}};
  EXPECT_EQ(Dipharvester({"about"}, options).exitCode, 1);
  // Help and version need nothing from the environment.
  EXPECT_EQ(Dipharvester({"-v"}, options).exitCode, 0);
  EXPECT_EQ(Dipharvester({"about", "--help"}, options).exitCode, 0);
}

TEST(Program, TellsAboutItselfInFourParagraphs) {
  const ChildResult r = Dipharvester({"about"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  // Exactly one newline must end the text. This also ensures that the text is not empty before its
  // last character is cut off below.
  ASSERT_TRUE(r.out.ends_with("\n") && !r.out.ends_with("\n\n"));
  std::vector<std::string> paragraphs;
  const std::string text = r.out.substr(0, r.out.size() - 1);
  // Splits the text at blank lines. Where no further blank line is found, min turns npos into the
  // text's length, so the last paragraph is kept and start moves past the end. For "a\n\nb", of
  // length 4, the pieces end at 1 and 4 and start goes 0, 3, 6.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find("\n\n", start), text.size());
    paragraphs.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(paragraphs.size(), 4u) << r.out;
  EXPECT_EQ(paragraphs[0],
            "dipharvester is a command-line trading bot that follows a simple but proven\n"
            "strategy: buy the dip, then sell those trades as soon as possible, preferably\n"
            "on the same day.");
  EXPECT_EQ(paragraphs[1],
            "Disclaimer: never spend money on crypto that you cannot afford to lose. Use\n"
            "at your own risk.");
  EXPECT_TRUE(paragraphs[2].starts_with("dipharvester is free to use.")) << paragraphs[2];
  EXPECT_NE(paragraphs[2].find("BTC"), std::string::npos);
  EXPECT_EQ(paragraphs[3].find('\n'), std::string::npos);
  // The last paragraph must carry the current year in local time; tm_year counts from 1900.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_NE(paragraphs[3].find(std::to_string(local.tm_year + 1900)), std::string::npos);
}

TEST(Program, CompletesTheLineTheShellHandsIt) {
  ChildOptions options;
  // Bash passes the typed line in COMP_LINE and the cursor position in COMP_POINT. Here 16 is the
  // length of "dipharvester exc", so the cursor stands at its end.
  options.env = {{"COMP_LINE", "dipharvester exc"}, {"COMP_POINT", "16"}};
  ChildResult r = Dipharvester({"dipharvester", "exc", "dipharvester"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "exchanges\n");
  EXPECT_EQ(r.err, "");

  // Without arguments or COMP_POINT the completion still works, so COMP_LINE alone is enough to
  // ask for it.
  options.env = {{"COMP_LINE", "dipharvester --ver"}};
  EXPECT_EQ(Dipharvester({}, options).out, "--version\n");
  // The trailing space starts a new word with nothing typed yet, so both commands and options are
  // offered.
  options.env = {{"COMP_LINE", "dipharvester "}};
  r = Dipharvester({}, options);
  EXPECT_NE(r.out.find("about\n"), std::string::npos);
  EXPECT_NE(r.out.find("--help\n"), std::string::npos);
  options.env = {{"COMP_LINE", ""}};
  EXPECT_EQ(Dipharvester({}, options).exitCode, 1);  // an empty line is no completion request
}

// Runs the program with HOME set to the temporary directory of the base class, so that installing
// and uninstalling change the .bashrc there.
class CompletionInstall : public testsupport::TempHomeTest {
 protected:
  ChildResult RunAtHome(std::vector<std::string> args) {
    ChildOptions options;
    options.env = {{"HOME", home.string()}};
    return Dipharvester(std::move(args), options);
  }
};

TEST_F(CompletionInstall, InstallsAndUninstallsTheBashLineIdempotently) {
  WriteBashrc("export A=1\n");
  // The installed line holds the program's canonical path, so the test resolves its own path in
  // the same way before comparing.
  const std::string line =
      "complete -C " + fs::canonical(testsupport::BotProgram()).string() + " dipharvester\n";
  // The second round must succeed and leave the file as it is, not add the line again.
  for (int i = 0; i < 2; ++i) {
    const ChildResult r = RunAtHome({"-autocomplete-install"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(Bashrc(), "export A=1\n" + line);
  }
  // The first round removes just the added line and keeps the user's own. The second finds nothing
  // to remove and still succeeds.
  for (int i = 0; i < 2; ++i) {
    const ChildResult r = RunAtHome({"--autocomplete-uninstall"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(Bashrc(), "export A=1\n");
  }
}

TEST_F(CompletionInstall, FailsSilently) {
  // Asking for both at once is refused before anything is written, so no .bashrc appears.
  ChildResult r = RunAtHome({"-autocomplete-install", "-autocomplete-uninstall"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(fs::exists(bashrc));

  ChildOptions options;
  // With no HOME at all there is no place to install to, and the program reports this by its exit
  // code alone.
  options.env = {{"HOME", std::nullopt}};
  r = Dipharvester({"--autocomplete-install"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out + r.err, "");

  // Here HOME is set but names a directory that does not exist.
  options.env = {{"HOME", (home / "missing").string()}};
  r = Dipharvester({"--autocomplete-install"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out + r.err, "");
}

// Odd command lines end with an exit code and a message, never with a crash.
TEST(Program, SurvivesOddCommandLines) {
  // The cases mix empty words, bytes that are not valid UTF-8, lone dashes and equals signs,
  // numbers out of range and very long arguments.
  const std::vector<std::vector<std::string>> lines = {
      {""},
      {"", ""},
      {"\xff\xfe"},
      {"exchanges", "\xff", "--exchange=\xc0\x80"},
      {"about", "--exchange=", "--=", "-", "--", "="},
      {"-", "about"},
      {"--=x", "exchanges"},
      {"exchanges", "--size=" + std::string(100000, '9')},
      {"exchanges", "--top=99999999999999999999999999", "--price=1e999999", "--agg=nan"},
      {std::string(100000, 'a')},  // near the kernel's limit for one argument
      {"--help=\xff"},
      {"-v=1"},
  };
  for (const auto& args : lines) {
    const ChildResult r = Dipharvester(args);
    // Some arguments are 100000 characters long, so a failure message shows just the first 80
    // characters of the list.
    const std::string shown = testing::PrintToString(args).substr(0, 80);
    EXPECT_EQ(r.signal, 0) << shown;
    EXPECT_FALSE(r.timedOut) << shown;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << shown << " " << r.exitCode;
    // A sanitizer build may report undefined behaviour and still go on to a normal exit code, so
    // its report is searched for in standard error as well.
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << shown;
  }
  // A word that is no command gives the general help, while a stray word after a valid command is
  // ignored.
  EXPECT_EQ(Dipharvester({"\xff\xfe"}).err, GeneralHelp());
  EXPECT_EQ(Dipharvester({"exchanges", "\xff"}).out, kExchangesJson);
}

}  // namespace
