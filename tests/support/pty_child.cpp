#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testsupport {
namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

PtyChild::PtyChild(ChildBody body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) Die("pipe2");
  pid_ = ForkUnderTerminal(master_);
  if (pid_ < 0) Die("forkpty");
  if (pid_ == 0) {
    close(report[0]);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    alarm(60);  // never outlive the test run
    _exit(body(report[1]));
  }
  close(report[1]);
  reportRead_ = report[0];
  SetNonBlocking(reportRead_);
}

PtyChild::~PtyChild() {
  if (!ended_) WaitBounded(pid_, std::chrono::milliseconds(0));
  close(master_);
  close(reportRead_);
}

void PtyChild::Type(std::string_view text) {
  WriteAll(master_, text);
}

bool PtyChild::EchoOn() const {
  return Echo(master_).value_or(false);
}

bool PtyChild::WaitForEcho(bool on, std::chrono::milliseconds limit) {
  return testsupport::WaitForEcho(master_, on, std::chrono::steady_clock::now() + limit, [this] {
    Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  });
}

void PtyChild::Drain() {
  ReadAvailable(master_, output_);
  ReadAvailable(reportRead_, report_);
}

int PtyChild::Wait(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    Drain();
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      status = WaitBounded(pid_, std::chrono::milliseconds(0));
      break;
    }
    pollfd fds[] = {{master_, POLLIN, 0}, {reportRead_, POLLIN, 0}};
    poll(fds, 2, 5);
  }
  ended_ = true;
  Drain();
  return status;
}

}  // namespace testsupport
