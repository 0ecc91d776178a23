/*
 * Starts a child under a pseudo-terminal, moves bytes between it and the test, watches its echo
 * and ends it without waiting forever. The parent's side of the terminal is made non-blocking at
 * the fork, and ReadAvailable depends on that: on a blocking descriptor it would hang once the
 * data ran out. The functions share no state, so the caller keeps the descriptor and the process
 * id and decides when to close or reap.
 */
#include "support/child_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

namespace testsupport {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {  // a non-blocking descriptor that is full for now
      pollfd writable{fd, POLLOUT, 0};
      // If the descriptor stays full for the whole second, written is still negative and the next
      // check gives up.
      if (poll(&writable, 1, 1000) > 0) continue;
    }
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EIO: the terminal's last user closed it; 0: the pipe's writer closed it.
    return got < 0 && errno == EAGAIN;
  }
}

pid_t ForkUnderTerminal(int& terminal) {
  std::fflush(nullptr);  // or the child would write the parent's buffered output again
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid > 0) {
    // A child started later would otherwise inherit this side and keep the terminal open.
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    SetNonBlocking(terminal);
  }
  return pid;
}

std::optional<bool> Echo(int terminal) {
  termios mode{};
  if (tcgetattr(terminal, &mode) != 0) return std::nullopt;
  return (mode.c_lflag & ECHO) != 0;
}

bool WaitForEcho(int terminal, bool on, std::chrono::steady_clock::time_point deadline,
                 const std::function<bool()>& meanwhile) {
  for (;;) {
    // Looked at before the deadline, so an echo that is already right counts even when the time is
    // up.
    const std::optional<bool> echo = Echo(terminal);
    if (!echo) return false;
    if (*echo == on) return true;
    if (std::chrono::steady_clock::now() >= deadline || !meanwhile()) return false;
  }
}

void KillGroup(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);  // fails harmlessly when the child leads no group (yet)
  kill(pid, SIGKILL);
}

int WaitBounded(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      KillGroup(pid);
      // Nothing can ignore SIGKILL, so this waits without a limit of its own and collects the
      // status.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace testsupport
