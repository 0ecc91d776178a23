// Read runs in child processes: under a real pseudo-terminal as the user meets it, and without
// any controlling terminal. The child reports Read's result through a pipe as "ok:<answer>" or
// "error:<message>", followed by "|echo=1" or "|echo=0" for its terminal's mode afterwards.
#include "passphrase/passphrase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "support/child_io.h"
#include "support/pty_child.h"

namespace {

using testsupport::PtyChild;
using testsupport::WriteAll;

constexpr char kPrompt[] = "Please enter your API key: ";

std::string EchoState(int fd) {
  const std::optional<bool> echo = testsupport::Echo(fd);
  if (!echo) return "|echo=none";
  return *echo ? "|echo=1" : "|echo=0";
}

// The child's side: one Read, its result and the terminal's echo flag afterwards.
int ReadAndReport(int report) {
  auto answer = passphrase::Read("API key");
  WriteAll(report, (answer ? "ok:" + *answer : "error:" + answer.error().message) +
                       EchoState(STDIN_FILENO));
  return 0;
}

// Like ReadAndReport, with the terminal's CR-to-LF translation off, so a typed carriage
// return reaches Read as a byte.
int ReadRawCarriageReturns(int report) {
  termios mode{};
  tcgetattr(STDIN_FILENO, &mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  return ReadAndReport(report);
}

TEST(ReadUnderATerminal, ReturnsTheLineWithoutEchoingIt) {
  struct Case {
    const char* name;
    int (*body)(int);
    const char* typed;
    const char* report;
    const char* shown;  // after the prompt
  } cases[] = {
      {"plain answer", ReadAndReport, "s3cr3t key\n", "ok:s3cr3t key|echo=1", "\r\n"},
      {"enter only", ReadAndReport, "\n", "ok:|echo=1", "\r\n"},
      {"crlf, terminal translating", ReadAndReport, "abc\r\n", "ok:abc|echo=1", "\r\n"},
      {"crlf, raw carriage return", ReadRawCarriageReturns, "abc\r\n", "ok:abc|echo=1", "\r\n"},
      {"line edited", ReadAndReport,
       "abx\x7f"
       "c\n",
       "ok:abc|echo=1", "\r\n"},
      {"input ends after bytes", ReadAndReport, "abc\x04\x04", "ok:abc|echo=1", "\r\n"},
      {"input ends at once", ReadAndReport, "\x04", "error:passphrase: end of input|echo=1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child(c.body);
    ASSERT_TRUE(child.WaitForEcho(false));
    child.Type(c.typed);
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(child.Report(), c.report);
    EXPECT_EQ(child.Output(), std::string(kPrompt) + c.shown);
    EXPECT_TRUE(child.EchoOn());
  }
}

TEST(ReadUnderATerminal, LeavesEchoOnWhenASignalEndsThePrompt) {
  struct Case {
    const char* name;
    int signal;
    const char* key;  // the terminal key that sends it; null: sent with kill()
  } cases[] = {
      {"interrupt key", SIGINT, "\x03"},
      {"quit key", SIGQUIT, "\x1c"},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child(ReadAndReport);
    ASSERT_TRUE(child.WaitForEcho(false));
    if (c.key != nullptr) {
      child.Type(c.key);
    } else {
      kill(child.Pid(), c.signal);
    }
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(child.Report(), "");
    EXPECT_TRUE(child.EchoOn());
  }
}

// A child in a session of its own, so it has no controlling terminal and /dev/tty cannot be
// opened; `input` becomes its standard input and its standard error goes to `errors`.
pid_t StartWithoutTerminal(int input, int errors, int report, int (*body)(int)) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(input, STDIN_FILENO);
    dup2(errors, STDERR_FILENO);
    alarm(60);
    _exit(body(report));
  }
  return pid;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1024];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

TEST(ReadWithoutTerminal, PromptsOnStandardErrorAndFailsWithoutReading) {
  for (bool fromPipe : {true, false}) {
    SCOPED_TRACE(fromPipe ? "stdin is a pipe" : "stdin is /dev/null");
    int input[2], errors[2], report[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(errors), 0);
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(write(input[1], "secret\n", 7), 7);
    close(input[1]);
    int devNull = open("/dev/null", O_RDONLY);
    pid_t pid =
        StartWithoutTerminal(fromPipe ? input[0] : devNull, errors[1], report[1], ReadAndReport);
    ASSERT_GT(pid, 0);
    close(errors[1]);
    close(report[1]);
    int status = testsupport::WaitBounded(pid, std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(errors[0]), kPrompt);
    EXPECT_EQ(ReadAll(report[0]), "error:passphrase: inappropriate ioctl for device|echo=none");
    EXPECT_EQ(ReadAll(input[0]), "secret\n");  // nothing was taken from standard input
    for (int fd : {input[0], errors[0], report[0], devNull}) close(fd);
  }
}

TEST(ReadWithoutTerminal, ReadsAStandardInputThatIsATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errors[2], report[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(pipe(report), 0);
  pid_t pid = StartWithoutTerminal(slave, errors[1], report[1], ReadAndReport);
  ASSERT_GT(pid, 0);
  close(errors[1]);
  close(report[1]);
  const bool echoOff = testsupport::WaitForEcho(
      master, false, std::chrono::steady_clock::now() + std::chrono::seconds(10), [] {
        usleep(2000);
        return true;
      });
  ASSERT_TRUE(echoOff) << "the prompt never switched echo off";
  ASSERT_EQ(write(master, "xyz\n", 4), 4);
  int status = testsupport::WaitBounded(pid, std::chrono::seconds(10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(errors[0]), std::string(kPrompt) + "\n");
  EXPECT_EQ(ReadAll(report[0]), "ok:xyz|echo=1");
  for (int fd : {master, slave, errors[0], report[0]}) close(fd);
}

}  // namespace
