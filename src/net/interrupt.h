// Stopping a long-running loop from outside. A loop waits on a StopToken; SIGINT, SIGTERM or SIGHUP
// (once CatchStopSignals() ran) or a test asks for the stop, the wait returns at once, and the loop
// ends between two of its lines. After flushing its output the program ends by the same signal with
// its default action, so the shell sees the usual 130 or 143.
#pragma once

#include <atomic>

namespace net {

class StopToken {
 public:
  StopToken();
  ~StopToken();
  StopToken(const StopToken&) = delete;
  StopToken& operator=(const StopToken&) = delete;

  // Asks for the stop; safe to call from a signal handler.
  void Request() { RequestBy(0); }
  // Whether the stop was asked for.
  bool Requested() const { return requested_.load(); }
  // A descriptor that becomes readable once the stop is asked for; -1 when none could be made.
  int WakeFd() const { return pipe_[0]; }
  // The signal that asked for the stop; 0 when none did.
  int Signal() const { return signal_.load(); }
  // Ends the process by the signal that asked for the stop, with the signal's default action;
  // returns when no signal asked for it.
  void EndBySignal() const;

 private:
  friend void RequestStopBySignal(int signal);
  void RequestBy(int signal);

  static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
  std::atomic<bool> requested_{false};
  std::atomic<int> signal_{0};
  int pipe_[2] = {-1, -1};
};

// The process's own token: from the first call on, SIGINT, SIGTERM and SIGHUP ask it for the stop
// instead of ending the process. A second such signal acts by default again, for a user who will
// not wait.
StopToken& CatchStopSignals();

// The process's own token, whether the signals ask it for the stop or not (then they end the
// process themselves): what a wait deep inside a client looks at.
const StopToken& ProcessStopToken();

}  // namespace net
