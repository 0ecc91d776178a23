// The child-process helper itself, with the shell standing in for the program.
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::ChildOptions;
using testsupport::Stream;

// Checks the helper that starts child processes, using small shell scripts whose behaviour is
// known in advance. Shell wraps a script as the arguments of /bin/sh, and a test may then add
// typed lines, environment changes, a terminal or a time limit before it starts the child. Most
// tests use RunChild, which returns after the child has ended; the signal test holds a Child so
// that it can act while the script runs.
ChildOptions Shell(const std::string& script) {
  ChildOptions options;
  options.args = {"-c", script};
  return options;
}

TEST(Child, CapturesOutputErrorAndExitCodeSeparately) {
  const auto r = testsupport::RunChild("/bin/sh", Shell("echo out; echo err >&2; exit 3"));
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timedOut);
}

TEST(Child, WithoutTerminalFeedsStandardInputAndHasNoControllingTerminal) {
  // cat ends only when standard input is closed, so the helper must close it after the typed
  // lines. Opening /dev/tty fails in a process without a controlling terminal, which gives "none".
  ChildOptions options =
      Shell("cat; if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi");
  options.typed = {"key", "secret"};
  const auto r = testsupport::RunChild("/bin/sh", options);
  EXPECT_EQ(r.out, "key\nsecret\nnone\n");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Child, SetsAndRemovesEnvironmentVariables) {
  ChildOptions options = Shell("echo \"${A-unset} ${HOME-unset} ${DIPHARVESTER_X-unset}\"");
  // An empty optional removes the variable. The form ${HOME-unset} shows the word only for a
  // variable that is not set, so an empty value would not pass.
  options.env = {{"A", "1"}, {"HOME", std::nullopt}};
  EXPECT_EQ(testsupport::RunChild("/bin/sh", options).out, "1 unset unset\n");
}

TEST(Child, SpeaksThe2018ProtocolsUnlessTheTestNamesTheGeneration) {
  const struct {
    std::optional<std::string> set;  // unset: the test names no generation
    bool named;
    const char* seen;
  } cases[] = {
      {std::nullopt, false, "2018\n"},
      {"current", true, "current\n"},
      {std::nullopt, true, "unset\n"},
  };
  for (const auto& c : cases) {
    ChildOptions options = Shell("echo \"${DIPHARVESTER_API-unset}\"");
    // Naming the variable with no value differs from not naming it: the first removes it, the
    // second lets the helper put in 2018.
    if (c.named) options.env = {{"DIPHARVESTER_API", c.set}};
    EXPECT_EQ(testsupport::RunChild("/bin/sh", options).out, c.seen) << c.seen;
  }
}

TEST(Child, TypesEachLineAtItsPromptOnceEchoIsOff) {
  // The script acts like a password prompt: it prints the prompt and then turns echo off. An
  // answer typed between the two would show on the terminal and fail the last check.
  ChildOptions options = Shell(
      "for name in 'API key' 'API secret'; do"
      "  printf 'Please enter your %s: ' \"$name\" >/dev/tty;"
      "  stty -echo </dev/tty; read -r answer </dev/tty; stty echo </dev/tty;"
      "  echo >/dev/tty; echo \"$name=$answer\";"
      "done");
  options.terminal = true;
  options.typed = {"k3y", "s3cret"};
  const auto r = testsupport::RunChild("/bin/sh", options);
  EXPECT_EQ(r.out, "API key=k3y\nAPI secret=s3cret\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.terminal.find("Please enter your API secret: "), std::string::npos);
  EXPECT_EQ(r.terminal.find("s3cret"), std::string::npos);  // never echoed
}

TEST(Child, DeliversSignalsToARunningChild) {
  testsupport::Child child("/bin/sh", Shell("trap 'echo stopped; exit 4' INT; echo ready;"
                                            " while :; do sleep 0.05; done"));
  // The signal must wait for "ready", which is printed after the trap is set. Sent earlier, SIGINT
  // would end the shell before it could print "stopped".
  ASSERT_TRUE(child.WaitFor(Stream::Out, "ready"));
  child.Signal(SIGINT);
  const auto r = child.Wait();
  EXPECT_EQ(r.out, "ready\nstopped\n");
  EXPECT_EQ(r.exitCode, 4);
}

TEST(Child, KillsAChildThatOutlivesItsBound) {
  // exec makes the sleep the child itself, so the kill reaches it and no grandchild keeps the
  // output open.
  ChildOptions options = Shell("echo started; exec sleep 60");
  options.timeout = std::chrono::milliseconds(300);
  const auto r = testsupport::RunChild("/bin/sh", options);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "started\n");
}

TEST(Child, ReportsAProgramThatCannotStart) {
  const auto r = testsupport::RunChild("/nonexistent/program", {});
  EXPECT_EQ(r.exitCode, 127);
}

}  // namespace
