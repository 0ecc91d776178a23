"""The soak: each exchange's sell loop runs for many passes against the simulator with its fault
flag on (errors, slow and cut-off replies, connections dropped before and after a request is
carried out, the GDAX feed dropped now and then), while the price leads buys through fills again
and again. Counted from the simulator's own records: every filled buy answered by exactly one
sell, and the sell process's resident memory over the run.

    PYTHONPATH=scripts python3 -m simdrive.soak --bot B --sim S [--minutes N] [--faults SHARE]
        [--exchange NAME ...]
"""

import argparse
import json
import os
import sys
import time

from . import records, strategy
from .waiting import wait_until
from .session import Session
from .simulator import Simulator

MULTIPLIER = 1.05
EXCHANGES = ("Bitstamp", "CEX.IO", "Bittrex", "GDAX")


def rss_kib(pid):
    """The resident set of process `pid` in KiB; None when it is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def retried(action, tries=10):
    """The first success of `action()` (a bot command that may meet a fault)."""
    last = None
    for _ in range(tries):
        try:
            last = action()
            if last is not None and getattr(last, "code", 0) == 0:
                return last
        except RuntimeError as error:
            last = error
    raise RuntimeError("gave up after %d tries: %s" % (tries, last))


def dump(folder, exchange, seller, sim):
    """Writes the sell loop's whole output and the simulator's events, for a failed run."""
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, exchange.replace(".", "").lower())
    with open(stem + "-sell.log", "w") as out:
        out.write("\n".join(seller.lines + ["--- log ---"] + seller.errors) + "\n")
    with open(stem + "-events.jsonl", "w") as out:
        for event in sim.events:
            out.write(json.dumps(event) + "\n")
    return "  the whole log and the simulator's events: %s-*" % stem


def place_buy(session, market, size, price, tries=10):
    """Places one buy with `order`. A reply lost under the fault flag may come after the order
    was placed, so before each new try the simulator's records are asked whether it stands."""
    known = {o.id for o in session.state().orders}
    last = None
    for _ in range(tries):
        try:
            last = session.run("order", "--side=buy", "--market=" + market,
                               "--size=%.12g" % size, "--price=" + price)
            if last.code == 0:
                return
        except RuntimeError as error:
            last = error
        if any(o.id not in known and o.side == "buy" for o in session.state().orders):
            return
    raise RuntimeError("gave up placing a buy after %d tries: %s" % (tries, last))


def soak(exchange, bot, sim_binary, minutes, faults, seed, dump_to=None):
    """Runs one exchange's soak; returns (lines to print, passed). A failed run's records are
    written under `dump_to` when given."""
    with Simulator(sim_binary, exchanges=[exchange], speed=0, faults=faults, seed=seed) as sim:
        session = Session(sim, bot, exchange, poll_seconds=1)
        market, key = retried(lambda: strategy.choose_market(session))
        venue = session.state()
        price = venue.price_of(key)
        size = strategy.order_size(venue, key)
        places = venue.decimals_of(key)
        places = 8 if places is None else places
        seller = None
        for _ in range(10):
            seller = session.start("sell", "--price=%g" % MULTIPLIER, "--notify=0")
            if seller.wait_line(lambda l: l.startswith("Listening to"), 30):
                break
            seller.stop()
            seller = None
        if seller is None:
            return ["%s: sell never started" % exchange], False
        try:
            before = session.state()
            time.sleep(3)  # the loop's first passes, before its memory is counted
            first_rss = rss_kib(seller.pid)
            peak_rss = first_rss or 0
            rounds = 0
            stuck = None
            gave_up = None
            deadline = time.monotonic() + minutes * 60
            while time.monotonic() < deadline and seller.running():
                rounds += 1
                steps = [records.round_price(price * (1 - 0.01 * i), places) for i in (1, 2)]
                try:
                    for step in steps:
                        place_buy(session, market, size, "%.*f" % (places, step))
                except RuntimeError as error:
                    gave_up = str(error)
                    break
                session.set_price(key, price * 0.97)
                settled = wait_until(
                    lambda: records.SellCheck(before, session.state(), MULTIPLIER).settled(), 300,
                    pause=0.25)
                if not settled:
                    stuck = records.SellCheck(before, session.state(), MULTIPLIER)
                    break
                # The price recovers past the sells, which fill and free the balance.
                session.set_price(key, price * 1.08)
                time.sleep(1)
                session.set_price(key, price)
                rss = rss_kib(seller.pid)
                if rss:
                    peak_rss = max(peak_rss, rss)
            last_rss = rss_kib(seller.pid)
            check = stuck or records.SellCheck(before, session.state(), MULTIPLIER)
            faults_seen = sum(1 for e in sim.events if e.get("event") == "fault")
            drops = sum(1 for e in sim.events if e.get("event") == "feed")
            old = {o.id for o in before.orders}
            after = session.state()
            filled_buys = sum(1 for o in after.orders
                              if o.id not in old and o.side == "buy" and o.filled > 0)
            sells = sum(1 for o in after.orders if o.id not in old and o.side == "sell")
            lost = check.owed
            doubled = sum(1 for p in check.problems if "sold twice" in p)
            lines = ["%s: %d rounds, %d buys filled, %d sells placed, %d buy prices short of "
                     "their sells (lost), %d sold twice, %d faults injected, %d feed events; "
                     "sell RSS %s KiB after start, %s KiB at the end, %s KiB peak"
                     % (exchange, rounds, filled_buys, sells, lost, doubled, faults_seen, drops,
                        first_rss, last_rss, peak_rss)]
            if check.problems:
                lines += ["  " + p for p in check.problems]
            if stuck:
                lines.append("  not settled within 5 minutes: %s" % stuck)
            if gave_up:
                lines.append("  the driver could not place its buys: %s" % gave_up)
            if check.problems or stuck or gave_up:
                lines.append("  the sell loop's log, last lines:")
                lines += ["    " + line for line in seller.errors[-40:]]
                if dump_to:
                    lines.append(dump(dump_to, exchange, seller, sim))
            return lines, check.settled() and seller.running() and not gave_up
        finally:
            seller.stop()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bot", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--minutes", type=float, default=10.0, help="per exchange")
    parser.add_argument("--faults", type=float, default=0.3)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--exchange", action="append", choices=EXCHANGES)
    parser.add_argument("--dump", metavar="FOLDER",
                        help="write a failed run's whole log and the simulator's events here")
    options = parser.parse_args(argv)
    passed = True
    for exchange in options.exchange or EXCHANGES:
        lines, ok = soak(exchange, options.bot, options.sim, options.minutes, options.faults,
                         options.seed, options.dump)
        print("\n".join(lines), flush=True)
        passed = passed and ok
    print("soak: %s" % ("passed" if passed else "FAILED"))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
