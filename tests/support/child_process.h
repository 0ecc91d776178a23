// Runs a program as a child process, the way a user would: with arguments and extra environment
// variables, optionally under a pseudo-terminal (its controlling terminal, where secret prompts
// appear and answers are typed). Standard output and standard error are captured separately.
// Every child has a hard time bound: when it passes, the child is killed. (PtyChild in
// pty_child.h runs a function of the test instead; both stand on child_io.h.)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

enum class Stream { Out, Err, Terminal };

struct ChildOptions {
  std::vector<std::string> args;  // after the program path
  // Variables set (or, with no value, removed) on top of the test's environment, from which
  // every DIPHARVESTER_... and COMP_... variable has been removed first and to which
  // DIPHARVESTER_API=2018 is added: the tests of the program check the outputs of the 2018
  // protocols unless they name the generation themselves.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Under a pseudo-terminal the child is its session's controlling terminal and standard input.
  // Without one the child has no controlling terminal and standard input is a pipe.
  bool terminal = false;
  // Lines the user types, line ends added: under a terminal each one after the next
  // "Please enter your " prompt, once echo is off; without one, all at once on standard input
  // (which is then closed).
  std::vector<std::string> typed;
  std::chrono::milliseconds timeout{30'000};  // for the whole run
};

struct ChildResult {
  int exitCode = -1;  // the exit status; -1 when a signal ended the child
  int signal = 0;     // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string out;
  std::string err;
  std::string terminal;  // what the child wrote to the terminal (prompts, echo)
};

class Child {
 public:
  // Starts `program`; a failure to start shows as exit code 127.
  Child(const std::string& program, const ChildOptions& options);
  ~Child();  // kills and reaps a child that is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Captures output until `text` has appeared `count` times in `stream`; false when the child
  // ended or the time bound passed first.
  bool WaitFor(Stream stream, std::string_view text, int count = 1);
  // Waits until the terminal's echo is switched off; false at the end or at the time bound.
  bool WaitForEchoOff();
  // Writes `text` to the terminal as if typed (a terminal child only).
  void Type(std::string_view text);
  // Writes `text` to standard input (a child without terminal only); CloseInput() ends it.
  void Input(std::string_view text);
  void CloseInput();
  // Closes the reading end of standard output, as a reader that goes away does: the child's
  // later writes there fail. What it wrote so far stays in Captured(Stream::Out).
  void CloseOutput();
  void Signal(int signal);
  // Waits for the child to end (killing it at the time bound) and returns what it left.
  ChildResult Wait();
  // What has been captured so far.
  const std::string& Captured(Stream stream) const;

 private:
  bool Pump(std::chrono::milliseconds slice);  // one round of reading; false once it has ended
  bool Reap(int flags);
  void Kill();

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1, terminalFd_ = -1, inputFd_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  ChildResult result_;
  bool reaped_ = false;
  bool ended_ = false;  // reaped, and every output read to its end
};

// Starts `program`, types `options.typed` and returns what it left once it has ended.
ChildResult RunChild(const std::string& program, const ChildOptions& options);

}  // namespace testsupport
