#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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

// Reads what `fd` (non-blocking) has now into `into`; false once it reached its end.
bool ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EIO: the terminal's last slave side closed; 0: the pipe's writer closed.
    return got < 0 && errno == EAGAIN;
  }
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

void WriteReport(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

int WaitBounded(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

PtyChild::PtyChild(ChildBody body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) Die("pipe2");
  std::fflush(nullptr);
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) Die("forkpty");
  if (pid_ == 0) {
    close(report[0]);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    alarm(60);  // never outlive the test run
    _exit(body(report[1]));
  }
  close(report[1]);
  reportRead_ = report[0];
  SetNonBlocking(master_);
  SetNonBlocking(reportRead_);
}

PtyChild::~PtyChild() {
  if (!ended_) WaitBounded(pid_, std::chrono::milliseconds(0));
  close(master_);
  close(reportRead_);
}

void PtyChild::Type(std::string_view text) {
  WriteReport(master_, text);
}

bool PtyChild::EchoOn() const {
  termios mode{};
  return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

bool PtyChild::WaitForEcho(bool on, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (EchoOn() != on) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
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
