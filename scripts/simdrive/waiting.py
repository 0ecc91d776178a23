"""Waiting for a condition on the simulator or the bot, with a time limit."""

import time


def wait_until(probe, timeout, pause=0.1):
    """The first true value of `probe()` within `timeout` seconds; the last value otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(pause)
