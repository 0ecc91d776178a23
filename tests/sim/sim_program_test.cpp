// The dipharvester-sim program as a script sees it: its start lines, its control server, its
// command line, and a clean stop on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "net/http.h"
#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/text_lines.h"

namespace {

using testsupport::Stream;

// The 20 seconds count from the start of the child and cover its whole life, not each single wait.
testsupport::ChildOptions WithArgs(std::vector<std::string> args) {
  testsupport::ChildOptions options;
  options.args = std::move(args);
  options.timeout = std::chrono::seconds(20);
  return options;
}

TEST(SimProgram, PrintsExportsCredentialsAndReadyThenStopsOnSigterm) {
  testsupport::Child sim(testsupport::SimProgram(), WithArgs({"--seed=3", "--speed=0"}));
  // The newline is part of the text, so the ready line has arrived whole. A pipe keeps its order,
  // so the lines printed before it are captured too.
  ASSERT_TRUE(sim.WaitFor(Stream::Out, R"({"exchange":"sim","event":"ready"})"
                                       "\n"))
      << sim.Captured(Stream::Out) << sim.Captured(Stream::Err);

  const auto lines = testsupport::Lines(sim.Captured(Stream::Out));
  // Matched against the whole line: a local http or ws address with a port and perhaps a path,
  // with nothing after it.
  const std::regex exportLine(
      R"(export DIPHARVESTER_[A-Z_]+=(http|ws)://127\.0\.0\.1:[0-9]+(/\S*)?)");
  const std::regex credentialsLine(
      R"(\{"exchange":"[^"]+","event":"credentials","prompts":"[^"]+","typed":"[^"]+"\})");
  // Both loops below move this one index on, which fixes the order of the output: exports, then
  // credentials, then ready.
  std::size_t i = 0;
  std::string control;
  std::string pushover;
  for (; i < lines.size() && lines[i].starts_with("export "); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], exportLine)) << lines[i];
    // Cuts at the first "=", so an "=" later in the address would stay in the value.
    const std::string value = lines[i].substr(lines[i].find('=') + 1);
    if (lines[i].starts_with("export DIPHARVESTER_SIM_CONTROL=")) control = value;
    if (lines[i].starts_with("export DIPHARVESTER_PUSHOVER_API=")) pushover = value;
  }
  ASSERT_FALSE(control.empty());
  ASSERT_FALSE(pushover.empty());
  std::size_t credentials = 0;
  for (; i < lines.size() && lines[i].find(R"("event":"credentials")") != std::string::npos; ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], credentialsLine)) << lines[i];
    ++credentials;
  }
  EXPECT_GE(credentials, 1u);  // Pushover's at least
  // Exactly one line is left. After 6 exports and 2 credentials, for example, i is 8 and there
  // must be 9 lines.
  ASSERT_EQ(i + 1, lines.size());
  EXPECT_EQ(lines[i], R"({"exchange":"sim","event":"ready"})");

  net::HttpClient http;
  auto state = http.Send({"GET", control + "/state"});
  ASSERT_TRUE(state.has_value()) << state.error().message;
  EXPECT_EQ(state->status, 200);
  EXPECT_TRUE(state->body.starts_with(R"({"exchanges":[)")) << state->body;
  // A known path with an exchange that does not exist is a bad request (400), unlike the unknown
  // path below (404).
  auto price =
      http.Send({"POST", control + "/price", {}, "exchange=Nowhere&market=BTC-EUR&price=1"});
  ASSERT_TRUE(price.has_value());
  EXPECT_EQ(price->status, 400);
  auto unknown = http.Send({"GET", control + "/nothing"});
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->status, 404);

  // Exit code 0 shows that the program handles the signal. Left to its default action, SIGTERM
  // would end the process by signal, and Wait would record that in result.signal. Had the program
  // ignored it, Wait would have killed it at the deadline and set timedOut.
  sim.Signal(SIGTERM);
  const testsupport::ChildResult result = sim.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

TEST(SimProgram, HelpAndBadOptions) {
  const auto help = testsupport::RunChild(testsupport::SimProgram(), WithArgs({"--help"}));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: dipharvester-sim [options]\n")) << help.out;

  // A bad option leaves standard output empty, so a script that evaluates the export lines gets
  // nothing to evaluate.
  const auto bad = testsupport::RunChild(testsupport::SimProgram(), WithArgs({"--speed=fast"}));
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "dipharvester-sim: --speed needs a number from 0 up: --speed=fast\n"
            "Try dipharvester-sim --help.\n");
}

}  // namespace
