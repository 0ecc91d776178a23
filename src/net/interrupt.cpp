#include "net/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace net {

StopToken::StopToken() {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Waits then fall back to short naps (see RealClock); the stop still works.
    pipe_[0] = pipe_[1] = -1;
  }
}

StopToken::~StopToken() {
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

void StopToken::RequestBy(int signal) {
  if (signal != 0) signal_.store(signal);
  requested_.store(true);
  if (pipe_[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes the waiter; the result is of no further use.
    [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
  }
}

void StopToken::EndBySignal() const {
  const int signal = signal_.load();
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

namespace {

StopToken& ProcessToken() {
  static StopToken token;
  return token;
}

}  // namespace

const StopToken& ProcessStopToken() {
  return ProcessToken();
}

void RequestStopBySignal(int signal) {
  ProcessToken().RequestBy(signal);
}

namespace {

void OnStopSignal(int signal) {
  RequestStopBySignal(signal);
}

}  // namespace

StopToken& CatchStopSignals() {
  StopToken& token = ProcessToken();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The first signal asks for the stop; the handler then steps aside so that a second one ends the
  // process at once.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or session stops the loop the same way, after its pass.
  sigaction(SIGHUP, &action, nullptr);
  return token;
}

}  // namespace net
