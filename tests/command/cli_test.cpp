/*
 * Drives command::Cli with fake commands and string streams to pin which request wins when flags,
 * command words and shell completion meet. Each Run of the fixture clears the streams and `ran`,
 * then builds a new Cli that reads `env` and `beforeRunCode`, so a test sets those two first. A
 * fake command that runs leaves its word and arguments in `ran`, and an empty `ran` therefore
 * proves that none was started.
 */
#include "command/cli.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "command/completion.h"

namespace {

// A command that records whether and with what arguments it ran.
class FakeCommand final : public command::Command {
 public:
  FakeCommand(std::string word, std::string synopsis, std::vector<std::string>* ran, int code)
      : word_(std::move(word)), synopsis_(std::move(synopsis)), ran_(ran), code_(code) {}
  std::string Help() const override {
    // The completion cases read their options out of this text. The uneven spacing around the
    // equals signs and the second --exchange are there to show that each option is still found,
    // and offered only once.
    return "Usage: ./dipharvester " + word_ +
           " [options]\n\nOptions:\n  --exchange = name\n"
           "  --market   = a valid market pair\n  --exchange=[again]";
  }
  std::string Synopsis() const override { return synopsis_; }
  int Run(const std::vector<std::string>& args) override {
    *ran_ = args;
    ran_->insert(ran_->begin(), word_);
    return code_;
  }

 private:
  std::string word_, synopsis_;
  // Not owned, and touched only by Run. It may be null for an object that is asked just for its
  // help, as BuyHelp does.
  std::vector<std::string>* ran_;
  int code_;
};

class Dispatcher : public ::testing::Test {
 protected:
  command::Commands Commands(int code = 0) {
    // Deliberately not in alphabetical order, while the general help and the completions are
    // expected sorted.
    const std::pair<const char*, const char*> table[] = {
        {"sell", "Opens new sell orders with the specified exchange."},
        {"about", "About dipharvester."},
        {"exchanges", "Get a list of supported exchanges."},
        {"buy", "Opens new limit buy orders with the specified exchange."},
    };
    command::Commands commands;
    for (const auto& [word, synopsis] : table) {
      // The factory runs after this function has returned, so it copies the two pointers. They
      // point to string literals, which outlive the table.
      commands[word] = [this, word, synopsis, code] {
        return std::make_unique<FakeCommand>(word, synopsis, &ran, code);
      };
    }
    return commands;
  }

  int Run(std::vector<std::string> args, int code = 0) {
    out.str("");
    err.str("");
    ran.clear();
    const command::Cli cli{.name = "dipharvester",
                           .version = "1.2.3",
                           .args = std::move(args),
                           .commands = Commands(code),
                           .out = &out,
                           .err = &err,
                           .getenv = [this](const char* name) -> const char* {
                             // An unset variable gives null, which differs from one set to an
                             // empty text. The returned pointer stays valid as long as its entry
                             // in `env` is unchanged.
                             const auto found = env.find(name);
                             return found == env.end() ? nullptr : found->second.c_str();
                           },
                           .executable = "/opt/bin/dipharvester",
                           .beforeRun = [this] { return beforeRunCode; }};
    return cli.Run();
  }

  std::string BuyHelp() { return FakeCommand("buy", "", nullptr, 0).Help() + "\n"; }

  std::ostringstream out, err;
  std::vector<std::string> ran;
  std::map<std::string, std::string> env;
  int beforeRunCode = 0;
};

const char* const kGeneralHelp =
    "Usage: dipharvester [--version] [--help] <command> [<args>]\n"
    "\n"
    "Available commands are:\n"
    "    about        About dipharvester.\n"
    "    buy          Opens new limit buy orders with the specified exchange.\n"
    "    exchanges    Get a list of supported exchanges.\n"
    "    sell         Opens new sell orders with the specified exchange.\n"
    "\n";

const char* const kMisplaced =
    "Invalid flags before the subcommand. If these flags are for\n"
    "the subcommand, please put them after the subcommand.\n\n";

// Before the command word, version beats help, and help beats the complaint about misplaced flags.
// After it, --help is still answered by the dispatcher unless "--" comes first, while -v and
// unknown flags go to the command. A "--" in front of the command word hides that word, so even
// "-- buy" gets the general help and code 1.
TEST_F(Dispatcher, AnswersEachRequestInItsOrder) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;               // what goes to standard error; "@buy" is the buy help
    std::vector<std::string> ran;  // the command word and arguments that ran, if one did
  } cases[] = {
      {{}, 1, kGeneralHelp, {}},
      {{"-v"}, 0, "1.2.3\n", {}},
      {{"-version"}, 0, "1.2.3\n", {}},
      {{"--version", "buy"}, 0, "1.2.3\n", {}},
      {{"-v", "-h"}, 0, "1.2.3\n", {}},
      {{"--help"}, 0, kGeneralHelp, {}},
      {{"-h"}, 0, kGeneralHelp, {}},
      {{"-help", "-x"}, 0, kGeneralHelp, {}},
      {{"nosuch"}, 1, kGeneralHelp, {}},
      {{"nosuch", "--help"}, 1, kGeneralHelp, {}},
      {{""}, 1, kGeneralHelp, {}},
      {{"BUY"}, 1, kGeneralHelp, {}},
      {{"-x"}, 1, kGeneralHelp, {}},
      {{"--", "buy"}, 1, kGeneralHelp, {}},
      {{"--", "-v"}, 1, kGeneralHelp, {}},
      {{"buy", "--help"}, 0, "@buy", {}},
      {{"-h", "buy"}, 0, "@buy", {}},
      {{"-x", "-h", "buy"}, 0, "@buy", {}},
      {{"-x", "buy"}, 1, kMisplaced + std::string("@buy"), {}},
      {{"--exchange=x", "buy"}, 1, kMisplaced + std::string("@buy"), {}},
      {{"buy"}, 0, "", {"buy"}},
      {{"buy", "-v"}, 0, "", {"buy", "-v"}},
      {{"buy", "-x", "sell", "--market=BTC-EUR"}, 0, "", {"buy", "-x", "sell", "--market=BTC-EUR"}},
      {{"buy", "--", "--help"}, 0, "", {"buy", "--", "--help"}},
      {{"buy", "-autocomplete-installs"}, 0, "", {"buy", "-autocomplete-installs"}},
  };
  for (const auto& c : cases) {
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(Run(c.args), c.code) << line;
    std::string want = c.err;
    // Only the marker's four characters are replaced, so a case can put the misplaced-flags text
    // in front of the help.
    if (const auto at = want.find("@buy"); at != std::string::npos) want.replace(at, 4, BuyHelp());
    EXPECT_EQ(err.str(), want) << line;
    EXPECT_EQ(out.str(), "") << line;
    EXPECT_EQ(ran, c.ran) << line;
  }
}

TEST_F(Dispatcher, ReturnsTheExitCodeOfTheCommandOrOfTheStepBeforeIt) {
  EXPECT_EQ(Run({"sell"}, 1), 1);
  EXPECT_EQ(ran, std::vector<std::string>{"sell"});
  // A nonzero code from the step before the run becomes the exit code, and the command is not
  // started.
  beforeRunCode = 1;
  EXPECT_EQ(Run({"sell"}), 1);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Run({"--help"}), 0);  // help needs nothing from the step before a run
}

// COMP_POINT cuts the line at the cursor: in "dipharvester ex --help" the value 15 covers 12
// letters, a space and "ex", so "exchanges" is offered and --help is ignored. A value past the
// end, such as 99, or one that is no number leaves the whole line in use.
TEST_F(Dispatcher, CompletesFromTheShellLineBeforeAnythingElse) {
  struct Case {
    std::string line;
    std::string point;  // "" when COMP_POINT is unset
    std::string out;
  } cases[] = {
      {"dipharvester e", "", "exchanges\n"},
      {"dipharvester ", "",
       "about\nbuy\nexchanges\nsell\n--autocomplete-install\n--autocomplete-uninstall\n--help\n"
       "--version\n"},
      {"dipharvester --v", "", "--version\n"},
      {"dipharvester -x s", "", "sell\n"},
      {"dipharvester z", "", ""},
      {"dipharvester buy --m", "", "--market\n"},
      {"dipharvester buy ", "", "--help\n--exchange\n--market\n"},
      {"dipharvester buy --market=BTC-EUR --", "", "--help\n--exchange\n--market\n"},
      {"dipharvester nosuch --", "", ""},
      {"dipharvester -- b", "", ""},
      {"dipharvester ex --help", "15", "exchanges\n"},
      {"dipharvester ex", "99", "exchanges\n"},
      {"dipharvester ex", "x", "exchanges\n"},
      {"dipharvester\t\tbu", "", "buy\n"},
      {"dipharvester \xff", "", ""},
  };
  for (const auto& c : cases) {
    // Assigning the whole map also drops the COMP_POINT of the case before.
    env = {{"COMP_LINE", c.line}};
    if (!c.point.empty()) env["COMP_POINT"] = c.point;
    // These arguments alone would print the version. Empty standard error and code 0 show that
    // completion came first.
    EXPECT_EQ(Run({"-v", "buy", "--help"}), 0) << c.line;
    EXPECT_EQ(out.str(), c.out) << c.line;
    EXPECT_EQ(err.str(), "") << c.line;
    EXPECT_TRUE(ran.empty());
  }
  // An empty COMP_LINE counts as no completion request, so -v is answered as usual.
  env = {{"COMP_LINE", ""}};
  EXPECT_EQ(Run({"-v"}), 0);
  EXPECT_EQ(err.str(), "1.2.3\n");
}

}  // namespace
