// A function of the test run in a forked child under a real terminal, for code that must meet
// one as the user does (the passphrase prompt). The child reports back through a pipe of its
// own; its terminal shows what it wrote. Every wait is bounded: a child still running at its
// limit is killed. (Child in child_process.h runs a program instead.)
//
//   testsupport::PtyChild child([](int report) {
//     auto answer = passphrase::Read("API key");
//     testsupport::WriteAll(report, answer ? *answer : answer.error().message);
//     return 0;
//   });
//   ASSERT_TRUE(child.WaitForEcho(false));   // the prompt has switched echo off
//   child.Type("secret\n");
//   int status = child.Wait();
//   EXPECT_EQ(child.Report(), "secret");
//   EXPECT_EQ(child.Output(), "Please enter your API key: \r\n");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "support/child_io.h"

namespace testsupport {

using ChildBody = std::function<int(int reportFd)>;

// A child whose controlling terminal (and standard input, output and error) is a new
// pseudo-terminal. SIGINT, SIGTERM and SIGHUP have their default action in the child, whatever
// the test runner set. The child runs `body` and exits with its result.
class PtyChild {
 public:
  explicit PtyChild(ChildBody body);
  ~PtyChild();  // kills the child if it still runs
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t Pid() const { return pid_; }
  // Types `text` on the terminal's keyboard.
  void Type(std::string_view text);
  // Whether the terminal echoes input now.
  bool EchoOn() const;
  // Waits until the terminal's echo is `on`; false when it did not come to that within `limit`.
  bool WaitForEcho(bool on, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits for the child to end (see WaitBounded) and collects its output and report.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // What the terminal showed, and what the child wrote to its report, up to the end of Wait().
  const std::string& Output() const { return output_; }
  const std::string& Report() const { return report_; }

 private:
  void Drain();

  pid_t pid_ = -1;
  int master_ = -1;
  int reportRead_ = -1;
  bool ended_ = false;
  std::string output_;
  std::string report_;
};

}  // namespace testsupport
