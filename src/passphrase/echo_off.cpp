#include "passphrase/echo_off.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace passphrase {
namespace {

// The signals whose default action ends the process and that a user or the system sends while a
// prompt waits (Ctrl-C, Ctrl-\, a closed terminal, a kill); ending it with echo off would leave
// the user's shell without echo.
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kSignals);

// What the signal handler needs. Only one prompt runs at a time (the caller serialises them), and
// these are written before the handlers are installed and cleared after they are removed.
volatile std::sig_atomic_t gFd = -1;
termios gSaved;
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];

extern "C" void RestoreEchoAndReraise(int signal) {
  int savedErrno = errno;
  if (gFd >= 0) tcsetattr(gFd, TCSANOW, &gSaved);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  // The signal stays blocked until this handler returns; then the default action ends the process.
  raise(signal);
  errno = savedErrno;
}

// Installs the handler for each signal that still has its default action; a signal the program
// ignores or handles itself is left to the program.
void InstallHandlers(int fd, const termios& saved) {
  gSaved = saved;
  gFd = fd;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    gInstalled[i] = false;
    if (sigaction(kSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    bool isDefault =
        (gPrevious[i].sa_flags & SA_SIGINFO) == 0 && gPrevious[i].sa_handler == SIG_DFL;
    if (!isDefault) continue;
    struct sigaction restore {};
    restore.sa_handler = &RestoreEchoAndReraise;
    sigfillset(&restore.sa_mask);
    gInstalled[i] = sigaction(kSignals[i], &restore, nullptr) == 0;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (gInstalled[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
  gFd = -1;
}

}  // namespace

net::Error SystemError(int errnum) {
  char buffer[256];
  std::string text = strerror_r(errnum, buffer, sizeof buffer);
  if (!text.empty())
    text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
  return net::Error{"passphrase: " + text};
}

net::Result<EchoOff> EchoOff::Start(int fd) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return net::Fail(SystemError(errno));
  termios quiet = saved;
  // ECHONL would still echo the Enter; ICANON keeps the kernel's line editing (backspace works).
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  quiet.c_lflag |= ICANON;
  InstallHandlers(fd, saved);
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    int failure = errno;
    RemoveHandlers();
    return net::Fail(SystemError(failure));
  }
  return EchoOff(fd, saved);
}

EchoOff::EchoOff(EchoOff&& other) noexcept
    : fd_(other.fd_), saved_(other.saved_), active_(other.active_) {
  other.active_ = false;
}

EchoOff::~EchoOff() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  RemoveHandlers();
}

}  // namespace passphrase
