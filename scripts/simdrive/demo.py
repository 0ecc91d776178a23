"""A rehearsal of the strategy against the simulator, start to end, with nobody at the keyboard:
for each exchange, `buy` places a ladder on one market, `sell` runs while the price dips through
the ladder and recovers past the sell prices, then `profits` shows the result, and a summary
counts what happened from the simulator's own records.

    python3 -m simdrive.demo --bot build/release/dipharvester --sim build/release/dipharvester-sim
        [--all] [--exchange NAME] [--seconds N] [--walk] [--api=current|2018]
"""

import argparse
import json
import os
import signal
import sys
import threading
import time

from . import records, session, strategy
from .simulator import Simulator, SimulatorError

MULTIPLIER = 1.05


class Printer:
    """One line at a time, each headed by its exchange, for several exchanges side by side."""

    def __init__(self):
        self._lock = threading.Lock()

    def say(self, who, text):
        with self._lock:
            print("%-9s %s" % (who, text), flush=True)


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def _venue_event(event):
    """One short line of an order placed or filled, from the simulator's own records (not the
    same event in the exchange's words, which the stand-ins also write); None for other events."""
    kind, market, ident = event.get("event"), event.get("market", ""), event.get("id", "")
    if kind not in ("placed", "fill", "cancelled") or not ident.isdigit():
        return None
    if "-" not in market or market != market.upper():
        return None
    text = "%-9s %s %s %s at %s" % (kind, event.get("side", ""), event.get("amount", ""), market,
                                    event.get("price", ""))
    if kind == "fill":
        text += " (%s)" % ("all" if event.get("filled") == "all" else "part")
    return text


def _short(line, width=110):
    return line if len(line) <= width else line[:width - 3] + "..."


def rehearse(sim, bot, exchange, seconds, guided, printer, stopping):
    """The strategy on one exchange; the summary lines."""
    say = lambda text: printer.say(exchange, text)  # noqa: E731

    def echo(line, is_stdout):
        if is_stdout:
            say("| " + _short(line))
        elif "[ERROR]" in line or "[WARN" in line:
            say("! " + line)

    s = session.Session(sim, bot, exchange, poll_seconds=2, pushover=True, echo=echo)
    before = s.state()
    market, key = strategy.choose_market(s)
    price = strategy.last_price(s, key, market)
    size = strategy.order_size(before, key)
    say("market %s at %.8g; buy orders of %g each" % (market, price, size))

    say("$ dipharvester book --market=%s --side=bids --agg=%g" % (
        market, strategy.nice_step(price * 0.005)))
    book, _ = s.run_json("book", "--market=" + market, "--side=bids",
                         "--agg=%.12g" % strategy.nice_step(price * 0.005))
    if isinstance(book, list):
        say("  (the %d largest bid levels of %d shown)" % (min(5, len(book)), len(book)))

    ladder, options = strategy.find_ladder(s, market, price, size, test=True)
    say("$ dipharvester buy " + " ".join(options))
    placed = s.run("buy", *options)
    if placed.code != 0:
        raise RuntimeError("buy failed: %s" % placed.stderr.strip())
    ladder = [step["price"] for step in (strategy.parse_ladder(placed.lines) or ladder)]

    say("$ dipharvester sell --price=%g --notify=3" % MULTIPLIER)
    seller = s.start("sell", "--price=%g" % MULTIPLIER, "--notify=3")
    try:
        if not seller.wait_line(lambda line: line.startswith("Listening to"), 60):
            raise RuntimeError("sell did not start listening: %s" % "\n".join(seller.errors[-5:]))
        if guided:
            low = min(ladder) * 0.995
            high = max(ladder) * MULTIPLIER * 1.005
            say("the price dips from %.8g to %.8g and recovers to %.8g over %d s"
                % (price, low, high, seconds))
            strategy.walk(s, key, [price, low, low, high, high], seconds,
                          stop=lambda: stopping.is_set())
        else:
            say("the simulator's walk moves the price for %d s" % seconds)
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline and not stopping.is_set():
                time.sleep(0.2)
    finally:
        seller.stop()

    profits, _ = s.run_json("profits", "--multiplier=%g" % MULTIPLIER)
    say("$ dipharvester profits --multiplier=%g" % MULTIPLIER)
    after = s.state()
    lines = records.Summary(before, after, MULTIPLIER).lines()
    check = records.SellCheck(before, after, MULTIPLIER)
    lines.append("%s: every buy fill answered by exactly one sell: %s" % (
        exchange, "yes" if check.settled() else "NO (%s)" % check))
    lines.append("%s: dipharvester profits: %s" % (exchange, json.dumps(profits)))
    return lines


def main(argv=None):
    parser = argparse.ArgumentParser(prog="scripts/demo", description=__doc__.split("\n\n")[0])
    parser.add_argument("--bot", required=True, help="the dipharvester program")
    parser.add_argument("--sim", required=True, help="the dipharvester-sim program")
    parser.add_argument("--all", action="store_true", help="all exchanges at once")
    parser.add_argument("--exchange", default="Bitstamp", help="the one exchange (Bitstamp)")
    parser.add_argument("--seconds", type=int, default=90,
                        help="how long sell runs while the price moves (90)")
    parser.add_argument("--walk", action="store_true",
                        help="leave the price to the simulator's random walk instead of leading "
                             "it through a dip and back (fills are then not certain)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--api", choices=("current", "2018"), default="current",
                        help="the exchanges' protocols the bot and the simulator speak: today's "
                             "(current) or the 2018 ones")
    args = parser.parse_args(argv)
    # The simulator and the bot both read the generation from the environment they inherit.
    os.environ["DIPHARVESTER_API"] = args.api

    # SIGTERM ends the demo the way Ctrl-C does: everything started is stopped on the way out.
    signal.signal(signal.SIGTERM, _interrupt)

    printer = Printer()
    stopping = threading.Event()
    speed = None if args.walk else 0

    def sim_event(event):
        if event.get("event") == "notice":
            printer.say("Pushover", "* notice   " + event.get("title", ""))
            return
        text = _venue_event(event)
        if text:
            printer.say(event.get("exchange", "sim"), "* " + text)

    try:
        with Simulator(args.sim, seed=args.seed, speed=speed, echo=sim_event) as sim:
            wanted = sim.exchanges() if args.all else [
                name for name in sim.exchanges()
                if session.bot_name(name).lower() == args.exchange.lower()
                or name.lower() == args.exchange.lower()]
            if not wanted:
                print("the simulator has no %s; it has %s" % (
                    args.exchange, ", ".join(sim.exchanges())), file=sys.stderr)
                return 2
            printer.say("sim", "started, speaking %s protocols (DIPHARVESTER_API=%s); by hand: "
                        "eval \"$(%s | sed '/^export/!d')\"" % (
                            "today's" if args.api == "current" else "the 2018", args.api,
                            os.path.relpath(args.sim)))
            results = {}

            def one(exchange):
                try:
                    results[exchange] = rehearse(sim, args.bot, exchange, args.seconds,
                                                 not args.walk, printer, stopping)
                except Exception as e:  # reported in the summary, the others go on
                    results[exchange] = ["%s: FAILED: %s" % (exchange, e)]

            threads = [threading.Thread(target=one, args=(name,), daemon=True) for name in wanted]
            for thread in threads:
                thread.start()
            try:
                for thread in threads:
                    while thread.is_alive():
                        thread.join(0.2)
            except KeyboardInterrupt:
                stopping.set()
                for thread in threads:
                    thread.join(30)
                raise
    except SimulatorError as e:
        print(e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("stopped", file=sys.stderr)
        return 130

    print()
    print("Summary (from the simulator's records)")
    failed = False
    for exchange in wanted:
        for line in results.get(exchange, ["%s: no result" % exchange]):
            failed = failed or "FAILED" in line or ": NO (" in line
            print("  " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
