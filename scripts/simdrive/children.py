"""What every child process of the driver shares: its own session, a signal when the driver dies,
and a stop that asks first (SIGTERM) and kills after a grace period."""

import ctypes
import os
import signal
import subprocess

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Asks the kernel to send SIGTERM to the child when the driver goes away without stopping it
    (killed with SIGKILL, say), so no simulator or bot outlives a driver."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def stop(proc, grace=5.0):
    """Ends `proc` (a subprocess.Popen): SIGTERM, then SIGKILL after `grace` seconds. Returns its
    exit status; does nothing to a process that has already ended."""
    if proc.poll() is None:
        try:
            proc.send_signal(signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return proc.returncode


def environment(extra):
    """The driver's own environment with `extra` on top."""
    env = dict(os.environ)
    env.update(extra)
    return env
