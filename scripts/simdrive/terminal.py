"""Runs one dipharvester command as the user would: under a terminal of its own, typing the
credentials at its no-echo prompts "Please enter your <name>: ".

The pseudo-terminal becomes the command's controlling terminal (where the prompts go and the
answers come from); its standard output and error are pipes, read line by line.
"""

import fcntl
import os
import re
import subprocess
import termios
import threading
import time

from . import children

PROMPT = re.compile(r"Please enter your (.+?): ")


class Answers:
    """What to type at each prompt, by the prompt's name.

    `credentials` are (name, value) pairs in the bot's prompt order, as the simulator prints them.
    A prompt is answered with the value of the same name (letter case aside); failing that with a
    value whose name ends the other (the simulator may say "Customer ID" where the bot asks for
    "Bitstamp customer ID"); failing that with the next value not yet typed. Pushover prompts get
    the Pushover keys when given, else an empty answer (no notices)."""

    def __init__(self, credentials, pushover=None):
        self._credentials = list(credentials)
        self._pushover = list(pushover or [])
        self._used = set()

    def answer(self, name):
        if "pushover" in name.lower():
            return self._pick(name, self._pushover, positional=False) or ""
        value = self._pick(name, self._credentials, positional=True)
        return value if value is not None else ""

    def _pick(self, name, pairs, positional):
        wanted = name.strip().lower()
        for pred in (lambda have: have == wanted,
                     lambda have: have.endswith(wanted) or wanted.endswith(have)):
            for i, (have, value) in enumerate(pairs):
                if pred(have.strip().lower()):
                    self._used.add((id(pairs), i))
                    return value
        if positional:
            for i, (_, value) in enumerate(pairs):
                if (id(pairs), i) not in self._used:
                    self._used.add((id(pairs), i))
                    return value
        return None


def _take_terminal():
    """In the child, after setsid(): make its standard input, the pseudo-terminal, the
    controlling terminal."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    children._die_with_parent()


class Bot:
    """A running dipharvester command. `lines` and `errors` fill as it writes; `prompts` lists the
    prompt names it asked, in order."""

    def __init__(self, binary, args, env, answers, echo=None):
        self.argv = [binary] + list(args)
        self.lines = []  # standard output, line by line
        self.errors = []  # standard error (the log), line by line
        self.prompts = []
        self.terminal = ""  # what the terminal showed (prompts; never the typed answers)
        self._answers = answers
        self._echo = echo
        self._cond = threading.Condition()
        master, slave = os.openpty()
        self._master = master
        try:
            self._proc = subprocess.Popen(
                self.argv, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                env=children.environment(env), start_new_session=True,
                preexec_fn=_take_terminal)
        except BaseException:
            os.close(master)
            raise
        finally:
            os.close(slave)
        self._threads = [
            threading.Thread(target=self._read_lines, args=(self._proc.stdout, self.lines, True),
                             daemon=True),
            threading.Thread(target=self._read_lines, args=(self._proc.stderr, self.errors, False),
                             daemon=True),
            threading.Thread(target=self._serve_terminal, daemon=True),
        ]
        for thread in self._threads:
            thread.start()

    def _read_lines(self, stream, into, is_stdout):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self._cond:
                into.append(line)
                self._cond.notify_all()
            if self._echo:
                self._echo(line, is_stdout)
        with self._cond:
            self._cond.notify_all()

    def _serve_terminal(self):
        seen = 0
        while True:
            try:
                chunk = os.read(self._master, 4096)
            except OSError:  # EIO: the command closed its terminal (it ended)
                break
            if not chunk:
                break
            self.terminal += chunk.decode("utf-8", "replace")
            while True:
                match = PROMPT.search(self.terminal, seen)
                if not match:
                    break
                seen = match.end()
                name = match.group(1)
                self.prompts.append(name)
                self._type(self._answers.answer(name) + "\n")

    def _type(self, text):
        # Type only once the command has switched echo off, so the answer is not shown back.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                if not termios.tcgetattr(self._master)[3] & termios.ECHO:
                    break
            except termios.error:
                return
            time.sleep(0.005)
        try:
            os.write(self._master, text.encode())
        except OSError:
            pass

    @property
    def pid(self):
        return self._proc.pid

    def running(self):
        return self._proc.poll() is None

    def wait_line(self, predicate, timeout):
        """The first line of standard output for which `predicate` holds; None when none came
        within `timeout` seconds or the command ended without one."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for line in self.lines:
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or (self._proc.poll() is not None and not self._reading()):
                    return None
                self._cond.wait(min(left, 0.1))

    def _reading(self):
        return self._threads[0].is_alive()

    def wait(self, timeout):
        """Waits for the command to end; stops it when it runs longer than `timeout` seconds.
        Returns its exit status (negative: the signal that ended it)."""
        try:
            self._proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.stop()
        return self._finish()

    def stop(self, grace=5.0):
        """Asks the command to stop (SIGTERM), kills it after `grace` seconds; its exit status."""
        children.stop(self._proc, grace)
        return self._finish()

    def _finish(self):
        for thread in self._threads[:2]:
            thread.join(timeout=5)
        for stream in (self._proc.stdout, self._proc.stderr):
            if stream and not stream.closed:
                stream.close()
        # The command's end closes the terminal's last slave side, which ends the terminal
        # thread's read.
        self._threads[2].join(timeout=2)
        if self._master >= 0:
            os.close(self._master)
            self._master = -1
        return self._proc.returncode


class Result:
    def __init__(self, bot, code):
        self.code = code
        self.stdout = "\n".join(bot.lines) + ("\n" if bot.lines else "")
        self.stderr = "\n".join(bot.errors) + ("\n" if bot.errors else "")
        self.lines = list(bot.lines)
        self.prompts = list(bot.prompts)

    def __repr__(self):
        return "exit %s\nstdout:\n%s\nstderr:\n%s" % (self.code, self.stdout, self.stderr)


def run(binary, args, env, answers, timeout=60.0, echo=None):
    """Runs `dipharvester args...` to its end (stopped after `timeout` seconds)."""
    bot = Bot(binary, args, env, answers, echo=echo)
    code = bot.wait(timeout)
    return Result(bot, code)
