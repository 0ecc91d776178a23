// The plumbing under the child-process helpers (Child, PtyChild): forking under a new
// pseudo-terminal, reading and writing descriptors, the terminal's echo, and ending a child
// within a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// Writes all of `text` to `fd`, going on after interruptions and waiting (up to a second each
// time) while a non-blocking `fd` is full; gives up at an error.
void WriteAll(int fd, std::string_view text);

// Makes reads of `fd` return at once when there is nothing to read.
void SetNonBlocking(int fd);

// Appends to `into` what the non-blocking `fd` holds now; false once `fd` has reached its end
// (a pipe whose writer closed it, a terminal whose last user has gone) or failed.
bool ReadAvailable(int fd, std::string& into);

// Forks a child that leads a session of its own with a new pseudo-terminal as its controlling
// terminal and standard input, output and error. Returns what fork() returns; the parent gets
// the terminal's other side in `terminal`, close-on-exec and non-blocking.
pid_t ForkUnderTerminal(int& terminal);

// Whether `terminal` echoes what is typed; nothing when it is no terminal.
std::optional<bool> Echo(int terminal);

// Waits until the echo of `terminal` is `on`, calling `meanwhile` between two looks: it reads
// what the child wrote (so that the child never blocks on a full terminal) and waits a little.
// False when `deadline` passes first, when `terminal` is no terminal, or once `meanwhile`
// returns false.
bool WaitForEcho(int terminal, bool on, std::chrono::steady_clock::time_point deadline,
                 const std::function<bool()>& meanwhile);

// Kills `pid` (SIGKILL) and, when it leads one, its process group.
void KillGroup(pid_t pid);

// Waits for `pid` to end, killing it (see KillGroup) at `limit`; returns its wait status.
int WaitBounded(pid_t pid, std::chrono::milliseconds limit);

}  // namespace testsupport
