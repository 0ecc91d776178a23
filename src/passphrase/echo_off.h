// Switches a terminal's echo off for the length of one secret prompt and brings it back on every
// way out: when the guard ends, and when SIGINT, SIGQUIT, SIGTERM or SIGHUP would end the process
// while echo is off (the handler restores the mode with tcsetattr, which is async-signal-safe, then
// re-raises the signal with its default action).
#pragma once

#include <termios.h>

#include "net/result.h"

namespace passphrase {

class EchoOff {
 public:
  // Reads the mode of terminal `fd` and switches echo off, keeping line-by-line input. Fails
  // (leaving the mode as it was) when `fd` is no terminal or its mode cannot be changed.
  static net::Result<EchoOff> Start(int fd);

  EchoOff(EchoOff&& other) noexcept;
  EchoOff& operator=(EchoOff&&) = delete;
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  // Restores the terminal's previous mode and the previous signal dispositions.
  ~EchoOff();

 private:
  EchoOff(int fd, const termios& saved) : fd_(fd), saved_(saved) {}

  int fd_;
  termios saved_;
  bool active_ = true;
};

// "passphrase: " and the system's lower-case text for `errnum`.
net::Error SystemError(int errnum);

}  // namespace passphrase
