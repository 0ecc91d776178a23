"""Starts dipharvester-sim and reads what it prints.

The simulator first prints one shell line per variable that points the bot at it

    export DIPHARVESTER_BITSTAMP_REST=http://127.0.0.1:40123/api/v2

then one JSON line per exchange with the demo credentials in the order of the bot's prompts

    {"exchange":"Bitstamp","event":"credentials","prompts":"API key|API secret|...","typed":"k|s|c"}

then {"exchange":"sim","event":"ready"}, and after that one JSON line per event until it ends.
"""

import json
import shlex
import subprocess
import threading
import time

from . import children


class SimulatorError(Exception):
    pass


def parse_export(line):
    """("NAME", "value") of an "export NAME=value" line; None for any other line."""
    if not line.startswith("export "):
        return None
    try:
        words = shlex.split(line[len("export "):])
    except ValueError:
        return None
    if len(words) != 1 or "=" not in words[0]:
        return None
    name, value = words[0].split("=", 1)
    return name, value


def parse_event(line):
    """The JSON object of an event line; None when the line is not one."""
    line = line.strip()
    if not line.startswith("{"):
        return None
    try:
        event = json.loads(line)
    except ValueError:
        return None
    return event if isinstance(event, dict) else None


def parse_credentials(event):
    """[(prompt name, value), ...] of a "credentials" event, in the bot's prompt order."""
    prompts = event.get("prompts", "")
    typed = event.get("typed", "")
    names = prompts.split("|") if prompts else []
    values = typed.split("|") if typed else []
    if len(names) != len(values):
        raise SimulatorError("credentials of %s: %d prompts but %d values"
                             % (event.get("exchange", "?"), len(names), len(values)))
    return list(zip(names, values))


class Simulator:
    """A running dipharvester-sim. Use as a context manager: the simulator is stopped on every way
    out of the block."""

    def __init__(self, binary, exchanges=None, seed=None, speed=None, faults=None,
                 ready_timeout=30.0, echo=None):
        args = [binary]
        if exchanges:
            args.append("--exchanges=" + ",".join(exchanges))
        if seed is not None:
            args.append("--seed=%d" % seed)
        if speed is not None:
            args.append("--speed=%g" % speed)
        if faults is not None:
            args.append("--faults=%g" % faults)
        self.args = args
        self.exports = {}  # variable -> value
        self.credentials = {}  # exchange -> [(prompt name, value), ...]
        self.events = []  # every event line after the ready line, as dicts
        self.stderr = []  # the simulator's own log lines
        self._echo = echo  # called with each event after ready, for a person to follow
        self._cond = threading.Condition()
        self._proc = None
        self._threads = []
        self._ready_timeout = ready_timeout

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    @property
    def control(self):
        """The control server's base address."""
        return self.exports.get("DIPHARVESTER_SIM_CONTROL", "")

    def start(self):
        self._proc = subprocess.Popen(
            self.args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, bufsize=1, start_new_session=True, preexec_fn=children._die_with_parent)
        ready = threading.Event()
        problem = []
        out = threading.Thread(target=self._read_stdout, args=(ready, problem), daemon=True)
        err = threading.Thread(target=self._read_stderr, daemon=True)
        self._threads = [out, err]
        out.start()
        err.start()
        deadline = time.monotonic() + self._ready_timeout
        while not ready.wait(0.05):
            if self._proc.poll() is not None or problem or time.monotonic() > deadline:
                break
        if not ready.is_set():
            # The reader may still be taking in the last lines of a simulator that ended.
            ready.wait(0.5)
        if not ready.is_set():
            code = self._proc.poll()
            self.stop()
            why = problem[0] if problem else (
                "it ended with status %s" % code if code is not None else "no ready line in time")
            raise SimulatorError("dipharvester-sim did not start: %s%s" % (
                why, "".join("\n  " + line for line in self.stderr[-10:])))

    def _read_stdout(self, ready, problem):
        for line in self._proc.stdout:
            line = line.rstrip("\n")
            if not ready.is_set():
                export = parse_export(line)
                if export:
                    self.exports[export[0]] = export[1]
                    continue
                event = parse_event(line)
                if event is None:
                    continue
                if event.get("event") == "credentials":
                    try:
                        self.credentials[event.get("exchange", "")] = parse_credentials(event)
                    except SimulatorError as e:
                        problem.append(str(e))
                elif event.get("event") == "ready":
                    ready.set()
                continue
            event = parse_event(line)
            if event is None:
                continue
            with self._cond:
                self.events.append(event)
                self._cond.notify_all()
            if self._echo:
                self._echo(event)
        with self._cond:
            self._cond.notify_all()

    def _read_stderr(self):
        for line in self._proc.stderr:
            self.stderr.append(line.rstrip("\n"))

    def exchanges(self):
        """The exchanges the simulator stands in for (not Pushover)."""
        return [name for name in self.credentials if name != "Pushover"]

    def wait_event(self, predicate, timeout):
        """The first event (after the ready line) for which `predicate` holds; None when none came
        within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for event in self.events:
                    if predicate(event):
                        return event
                left = deadline - time.monotonic()
                if left <= 0 or self._proc.poll() is not None:
                    return None
                self._cond.wait(min(left, 0.2))

    def running(self):
        return self._proc is not None and self._proc.poll() is None

    def stop(self):
        """Stops the simulator (SIGTERM, SIGKILL after a grace); returns its exit status."""
        if self._proc is None:
            return None
        code = children.stop(self._proc)
        for thread in self._threads:
            thread.join(timeout=2)
        for stream in (self._proc.stdout, self._proc.stderr):
            if stream:
                stream.close()
        return code
