// One child per Child object. The parent reads the child's pipes and terminal with poll() in
// short rounds, so that waiting for a prompt, for the end, or for the time bound is one loop.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/child_io.h"

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Variables of the test's own surroundings that must not reach the child, where they could change
// what it does.
bool IsHiddenVariable(std::string_view entry) {
  return entry.starts_with("DIPHARVESTER_") || entry.starts_with("COMP_");
}

// Builds the list so that a variable named in the options replaces the inherited one instead of
// standing beside it. A name given without a value is left out altogether, which is how a test
// unsets a variable. The prefixes hidden above apply to inherited entries alone, so the options
// may still set such names.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::vector<std::string> env;
  const auto named = [&](std::string_view name) {
    return std::ranges::any_of(options.env,
                               [&](const auto& variable) { return variable.first == name; });
  };
  if (!named("DIPHARVESTER_API")) env.emplace_back("DIPHARVESTER_API=2018");
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    if (!IsHiddenVariable(text) && !named(name)) env.emplace_back(text);
  }
  for (const auto& [name, value] : options.env) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve. The
// null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Resets the caller's variable, so a second close does nothing and cannot hit a descriptor that
// has since been reused.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

int Occurrences(std::string_view haystack, std::string_view needle) {
  int count = 0;
  // Goes on behind each hit, so hits do not overlap: "aa" occurs twice in "aaaa".
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace

Child::Child(const std::string& program, const ChildOptions& options)
    : deadline_(Clock::now() + options.timeout) {
  // A child that ends early must not take the test down with SIGPIPE when input is written.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argTexts{program};
  argTexts.insert(argTexts.end(), options.args.begin(), options.args.end());
  // Prepared before the fork, because allocating memory is not allowed between fork and exec.
  std::vector<std::string> envTexts = ChildEnvironment(options);
  const std::vector<char*> argv = Pointers(argTexts);
  const std::vector<char*> envp = Pointers(envTexts);

  int out[2], err[2], in[2] = {-1, -1};
  // The child's exec closes all of these ends by itself. The copies that dup2 makes do not carry
  // the flag and stay open as its standard streams.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      (!options.terminal && pipe2(in, O_CLOEXEC) != 0)) {
    result_.exitCode = 127;
    ended_ = true;
    return;
  }
  // Only async-signal-safe calls between fork and exec.
  pid_ = options.terminal ? ForkUnderTerminal(terminalFd_) : fork();
  if (pid_ == 0) {
    // The program starts with SIGPIPE's default action, as from a shell, not the test's.
    std::signal(SIGPIPE, SIG_DFL);
    if (!options.terminal) {
      setsid();  // no controlling terminal: /dev/tty cannot be opened
      dup2(in[0], STDIN_FILENO);
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve failed. It skips the exit handlers and buffers copied from the test,
    // and 127 is what shells report for a command that cannot be run.
    _exit(127);
  }
  // As long as the parent kept a writing end open, its reads would never see the end of the
  // output.
  close(out[1]);
  close(err[1]);
  if (in[0] >= 0) close(in[0]);
  outFd_ = out[0];
  errFd_ = err[0];
  inputFd_ = in[1];
  SetNonBlocking(outFd_);
  SetNonBlocking(errFd_);
  if (pid_ < 0) {
    result_.exitCode = 127;
    ended_ = true;
    return;
  }
  if (!options.terminal) {
    // Without a terminal there are no prompts to wait for: all lines are written ahead, and the
    // child then reads the end of its input.
    for (const std::string& line : options.typed) Input(line + "\n");
    CloseInput();
  }
}

Child::~Child() {
  // A child still running when the test leaves early is killed and collected, so that neither it
  // nor a zombie stays behind.
  if (pid_ > 0 && !reaped_) {
    Kill();
    Reap(0);
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
  CloseFd(terminalFd_);
  CloseFd(inputFd_);
}

// Collects the exit status once; flags of 0 wait for the end and WNOHANG just looks. After that
// the system may give the process id to another process, so reaped_ guards the places that send
// signals.
bool Child::Reap(int flags) {
  if (reaped_ || pid_ <= 0) return reaped_;
  int status = 0;
  pid_t done = 0;
  do {
    done = waitpid(pid_, &status, flags);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  reaped_ = true;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return true;
}

void Child::Kill() {
  if (!reaped_) KillGroup(pid_);  // the child leads its own session and process group
}

// One round: wait up to a slice for output, read what is there, look for the end of the child.
// Being reaped is not enough to count as ended, since output may still sit in the pipes, so every
// output has to be closed as well.
bool Child::Pump(std::chrono::milliseconds slice) {
  if (ended_) return false;
  struct Source {
    int* fd;
    std::string* text;
  };
  const Source sources[] = {
      {&outFd_, &result_.out}, {&errFd_, &result_.err}, {&terminalFd_, &result_.terminal}};
  std::vector<pollfd> polled;
  for (const Source& s : sources) {
    if (*s.fd >= 0) polled.push_back({*s.fd, POLLIN, 0});
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  // With 400 ms left and a slice of 50 this waits 50, with 12 left it waits 12, and past the
  // deadline it does not wait.
  const auto wait = std::clamp(left, std::chrono::milliseconds(0), slice);
  if (!polled.empty()) {
    poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
  } else if (!reaped_) {
    // With no output left to poll, short sleeps keep the caller's loop from spinning until the
    // child exits.
    usleep(static_cast<useconds_t>(std::min<long>(wait.count(), 10) * 1000));
  }
  for (const pollfd& p : polled) {
    // A hang-up sets revents too, so a closed pipe is still read to its end before it is given up.
    if (p.revents == 0) continue;
    const Source& s =
        *std::ranges::find_if(sources, [&](const Source& x) { return *x.fd == p.fd; });
    if (!ReadAvailable(p.fd, *s.text)) CloseFd(*s.fd);
  }
  Reap(WNOHANG);
  ended_ = reaped_ && outFd_ < 0 && errFd_ < 0 && terminalFd_ < 0;
  return !ended_;
}

// Counts in everything captured since the start, not since the last call. To wait for another
// appearance of the same text, ask for a higher count.
bool Child::WaitFor(Stream stream, std::string_view text, int count) {
  while (Occurrences(Captured(stream), text) < count) {
    if (Clock::now() >= deadline_ || !Pump(std::chrono::milliseconds(20))) {
      // The last round may have read the text and met the end of the child at once, so the answer
      // comes from a fresh count.
      return Occurrences(Captured(stream), text) >= count;
    }
  }
  return true;
}

bool Child::WaitForEchoOff() {
  // Pump() closes the terminal at its end: the next look must not reach a closed descriptor.
  return WaitForEcho(terminalFd_, false, deadline_,
                     [this] { return Pump(std::chrono::milliseconds(5)) && terminalFd_ >= 0; });
}

void Child::Type(std::string_view text) {
  if (terminalFd_ >= 0) WriteAll(terminalFd_, text);
}

void Child::Input(std::string_view text) {
  if (inputFd_ >= 0) WriteAll(inputFd_, text);
}

void Child::CloseInput() {
  CloseFd(inputFd_);
}

void Child::CloseOutput() {
  CloseFd(outFd_);
}

void Child::Signal(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

// Closes the input first, so a child that reads until the end of its input can finish. It then
// reads until the child has ended or the deadline has come.
ChildResult Child::Wait() {
  CloseInput();
  while (Clock::now() < deadline_ && Pump(std::chrono::milliseconds(50))) {
  }
  // A child that was reaped while another process still holds its pipe open did not time out.
  if (!ended_ && !reaped_) {
    result_.timedOut = true;
    Kill();
    Reap(0);
  }
  // Whatever is still buffered after the end (or the kill) is read without waiting.
  while (!ended_ && Pump(std::chrono::milliseconds(0))) {
    // Such a process could keep a pipe open for good, so the reading stops a second after the
    // deadline.
    if (Clock::now() >= deadline_ + std::chrono::seconds(1)) break;
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
  CloseFd(terminalFd_);
  ended_ = true;
  return result_;
}

const std::string& Child::Captured(Stream stream) const {
  switch (stream) {
    case Stream::Out:
      return result_.out;
    case Stream::Err:
      return result_.err;
    case Stream::Terminal:
      break;
  }
  return result_.terminal;
}

ChildResult RunChild(const std::string& program, const ChildOptions& options) {
  Child child(program, options);
  if (options.terminal) {
    // The captured text keeps earlier prompts, so line i waits for prompt number i + 1: the third
    // line is typed after the third prompt. Waiting for the echo to go off keeps the typed text
    // out of the captured terminal output.
    for (std::size_t i = 0; i < options.typed.size(); ++i) {
      if (!child.WaitFor(Stream::Terminal, "Please enter your ", static_cast<int>(i) + 1) ||
          !child.WaitForEchoOff()) {
        // If a prompt doesn't come, the remaining lines are dropped, and Wait still returns what
        // the child wrote and how it ended.
        break;
      }
      child.Type(options.typed[i] + "\n");
    }
  }
  return child.Wait();
}

}  // namespace testsupport
