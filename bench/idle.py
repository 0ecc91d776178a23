"""Memory and CPU of an idle `sell` loop, per exchange: the real program against the simulator
(dipharvester-sim, its prices standing still), polling once a second, with two buy orders of the
user open below the price and nothing filling. The loop's process is sampled from /proc while it
runs: its resident set (VmRSS of /proc/PID/status), its CPU time (utime + stime of
/proc/PID/stat) and its context switches (all threads). The GDAX loop follows its feed, where the
simulator sends a heartbeat a second; there a "pass" is a second of listening.

    /usr/bin/python3 bench/idle.py BUILD_DIR [--minutes N] [--warmup S] [--period S]
        [--exchange NAME]...

Printed per exchange: the resident set at the process's start (at its first prompt, with its
libraries loaded), when the loop starts listening, after the warm-up, at the end and at its peak;
its growth after the warm-up per thousand passes; CPU time and context switches per pass after
the warm-up.

Beside each loop, in the same run, the floor: `bench/tools/idle_floor`, a bare program that sets
up libcurl and makes a few kept-alive requests to the same simulator, each signed with
HMAC-SHA256, sampled before its first request and idle after its last. Its rise is what the
libraries themselves cost on first use (mostly their code, paged in the first time it runs, which
varies with what the machine's page cache already holds); the loop's rise above it is the loop's
own.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))

from simdrive import records, strategy, terminal  # noqa: E402
from simdrive.session import Session  # noqa: E402
from simdrive.simulator import Simulator  # noqa: E402

EXCHANGES = ("Bitstamp", "CEX.IO", "Bittrex", "GDAX")
TICK = os.sysconf("SC_CLK_TCK")


class Sample:
    """One look at a process: resident set and its anonymous part in KiB, CPU seconds, context
    switches (all threads) and threads."""

    def __init__(self, rss, anon, cpu, switches, threads):
        self.rss, self.anon, self.cpu, self.switches, self.threads = (rss, anon, cpu, switches,
                                                                      threads)


def sample(pid):
    """A Sample of process `pid`; None when it is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        with open("/proc/%d/stat" % pid) as stat:
            # The command name may hold blanks; the fields after it are fixed.
            after = stat.read().rsplit(")", 1)[1].split()
        switches = 0
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
    except (OSError, IndexError, ValueError):
        return None
    cpu = (int(after[11]) + int(after[12])) / TICK  # utime, stime
    return Sample(int(fields["VmRSS"].split()[0]), int(fields["RssAnon"].split()[0]), cpu,
                  switches, int(fields["Threads"]))


class SamplingAnswers(terminal.Answers):
    """Answers the prompts as usual, but first samples the program while it waits at its first
    prompt: its start, with its libraries loaded and nothing done yet."""

    def __init__(self, credentials, pushover=None):
        super().__init__(credentials, pushover)
        self.pid = None
        self.start = None

    def answer(self, name):
        if self.start is None:
            wait_for(lambda: self.pid, 5, pause=0.001)
            self.start = sample(self.pid) if self.pid else None
        return super().answer(name)


def wait_for(probe, timeout, pause=0.25):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(pause)
    return None


FLOOR_PASSES = 20


def measure_floor(binary, url):
    """The start and idle Samples of bench/tools/idle_floor polling `url`; None if it failed."""
    process = subprocess.Popen([binary, url, str(FLOOR_PASSES)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    try:
        if process.stdout.readline().strip() != "ready":
            return None
        start = sample(process.pid)
        process.stdin.write("go\n")
        process.stdin.flush()
        if process.stdout.readline().strip() != "done":
            return None
        end = sample(process.pid)
        return start, end
    finally:
        process.stdin.close()
        process.wait(10)


def floor_url(env, exchange):
    """An address of the simulator's stand-in for `exchange` that the floor can poll."""
    variable = {"Bitstamp": "DIPHARVESTER_BITSTAMP_REST", "CEX.IO": "DIPHARVESTER_CEXIO_REST",
                "Bittrex": "DIPHARVESTER_BITTREX_REST", "GDAX": "DIPHARVESTER_GDAX_REST"}
    return env[variable[exchange]]


def place_open_buys(session):
    """Two buy orders of the user, 5 and 6 % under the price, which stay open."""
    market, key = strategy.choose_market(session)
    venue = session.state()
    price = venue.price_of(key)
    places = venue.decimals_of(key)
    places = 8 if places is None else places
    size = strategy.order_size(venue, key)
    for share in (0.95, 0.94):
        step = records.round_price(price * share, places)
        result = session.run("order", "--side=buy", "--market=" + market, "--size=%.12g" % size,
                             "--price=%.*f" % (places, step))
        if result.code != 0:
            raise RuntimeError("order failed: %r" % result)


def measure(exchange, bot, sim_binary, floor_binary, minutes, warmup, period):
    with Simulator(sim_binary, exchanges=[exchange], speed=0, seed=7) as sim:
        session = Session(sim, bot, exchange, poll_seconds=period)
        # The feed loop has no passes: it counts in seconds of listening.
        period = 1 if exchange == "GDAX" else period
        place_open_buys(session)
        answers = SamplingAnswers(sim.credentials.get(exchange, []))
        seller = terminal.Bot(bot, session.command("sell", "--notify=0"), session.env, answers)
        try:
            answers.pid = seller.pid
            if not seller.wait_line(lambda line: line.startswith("Listening to"), 60):
                return ["%s: sell never started: %s" % (exchange, seller.errors[-5:])]
            start = answers.start
            began = time.monotonic()
            listening = sample(seller.pid)
            time.sleep(warmup)
            warm = sample(seller.pid)
            warm_at = time.monotonic()
            peak = max(start.rss, listening.rss, warm.rss)
            last = warm
            deadline = began + minutes * 60
            while time.monotonic() < deadline and seller.running():
                time.sleep(1)
                now = sample(seller.pid)
                if now:
                    last = now
                    peak = max(peak, now.rss)
            end_at = time.monotonic()
            floor = measure_floor(floor_binary, floor_url(session.env, exchange))
            passes = (end_at - began) / period
            measured = max(end_at - warm_at, 1e-9) / period  # passes after the warm-up
            growth = (last.rss - warm.rss) / measured * 1000
            return [
                "%s: %.0f passes (%.1f min), %d threads, %d log lines" % (
                    exchange, passes, (end_at - began) / 60, last.threads, len(seller.errors)),
                "  RSS KiB: start %d, listening %d, after %ds warm-up %d, end %d, peak %d" % (
                    start.rss, listening.rss, warmup, warm.rss, last.rss, peak),
                "  end - start %+d KiB (anonymous %+d, shared files %+d); end - warm-up %+d KiB, "
                "%+.0f KiB per 1000 passes after it" % (
                    last.rss - start.rss, last.anon - start.anon,
                    (last.rss - last.anon) - (start.rss - start.anon), last.rss - warm.rss,
                    growth),
                "  per pass after warm-up: CPU %.2f ms, %.1f context switches" % (
                    (last.cpu - warm.cpu) / measured * 1000,
                    (last.switches - warm.switches) / measured),
                floor_line(floor, last.rss - start.rss, last.anon - start.anon)]
        finally:
            seller.stop()


def floor_line(floor, rise, anon_rise):
    if floor is None:
        return "  floor: bench/tools/idle_floor failed"
    start, end = floor
    return ("  floor (libcurl and OpenSSL, %d signed requests): start %d, idle %d KiB, rise %+d "
            "(anonymous %+d); the loop's rise above it %+d KiB (anonymous %+d)" % (
                FLOOR_PASSES, start.rss, end.rss, end.rss - start.rss, end.anon - start.anon,
                rise - (end.rss - start.rss), anon_rise - (end.anon - start.anon)))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--minutes", type=float, default=5.0, help="per exchange")
    parser.add_argument("--warmup", type=int, default=30, help="seconds before the warm figure")
    parser.add_argument("--exchange", action="append", choices=EXCHANGES)
    parser.add_argument("--period", type=int, default=1,
                        help="seconds between two passes (DIPHARVESTER_POLL_SECONDS)")
    options = parser.parse_args(argv)
    bot = os.path.join(options.build, "dipharvester")
    sim = os.path.join(options.build, "dipharvester-sim")
    floor = os.path.join(options.build, "bench", "idle_floor")
    for exchange in options.exchange or EXCHANGES:
        lines = measure(exchange, bot, sim, floor, options.minutes, options.warmup,
                        options.period)
        print("\n".join(lines), flush=True)


if __name__ == "__main__":
    main()
