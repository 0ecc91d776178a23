"""The real program against the simulator, on one exchange, command by command, with the credentials
typed at its prompts under a terminal:

    strategy_test.py --sim PATH --bot PATH --exchange NAME --case commands|faults

commands: markets, book, order, buy (the ladder placed; an open buy at a ladder price kept, a
smaller one elsewhere cancelled, a larger one kept), sell (every fill answered once, at the buy
price times the multiplier, for the filled amount; the hold list honoured; on GDAX also with
--sandbox=Y, through the sandbox addresses alone; with --catch-up, the buys filled while no loop
ran answered once over two starts) and profits. The walk
is frozen and prices are moved through the control server, so every result is exact.

faults: with a fifth of the requests answered badly, a sell loop polling every second over many
passes loses no fill and sells none twice, counted from the simulator's records. On GDAX, whose
feed then also loses messages now and then, one more buy is cancelled by hand after filling in
part, and its filled part must be sold too.

Every test starts its own simulator, so none depends on what another left behind. Where a check
needs the sell loop to have made another pass, the test counts the loop's requests through a relay
and waits for them, instead of a pause.

Exits with 77 (skipped) when the simulator has no stand-in for the exchange.
"""

import argparse
import contextlib
import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))

from simdrive import records, session, strategy  # noqa: E402
from simdrive.relay import Relay  # noqa: E402
from simdrive.simulator import Simulator  # noqa: E402
from simdrive.waiting import wait_until  # noqa: E402

SKIPPED = 77
MULTIPLIER = 1.05
OPTIONS = argparse.Namespace()

# The variable of each exchange's REST address, as the simulator exports it.
REST_VARIABLE = {"Bitstamp": "DIPHARVESTER_BITSTAMP_REST", "CEX.IO": "DIPHARVESTER_CEXIO_REST",
                 "Bittrex": "DIPHARVESTER_BITTREX_REST", "GDAX": "DIPHARVESTER_GDAX_REST"}
# Of an exchange with a sandbox (sell --sandbox=Y): the variable of its sandbox REST address, and
# those of the production addresses a sandbox run must leave alone, each with its scheme. The
# simulator points both at itself.
SANDBOX = {"GDAX": ("DIPHARVESTER_GDAX_REST_SANDBOX", {"DIPHARVESTER_GDAX_REST": "http",
                                                       "DIPHARVESTER_GDAX_WEBSOCKET": "ws"})}
# The request each pass of a polling sell loop begins with. GDAX's loop reads its feed and polls
# nothing: it has no pass to count.
PASS_BEGINS = {"Bitstamp": "/open_orders/", "CEX.IO": "/open_orders/",
               "Bittrex": "/market/getopenorders"}
# Under today's protocols, where they differ: CEX.IO asks for the open orders of every pair and
# for its archive at the same path, told apart by the body.
PASS_BEGINS_TODAY = {"CEX.IO": ("/rest/get_my_orders", "{}")}


class Exchange(unittest.TestCase):
    """A simulator of its own for each test, with the walk frozen, and one session on the exchange
    under test."""

    faults = None

    def setUp(self):
        self.sim = Simulator(OPTIONS.sim, speed=0, seed=7, faults=self.faults)
        self.sim.start()
        self.addCleanup(self.sim.stop)
        self.session = session.Session(self.sim, OPTIONS.bot, OPTIONS.exchange, poll_seconds=1)

    @contextlib.contextmanager
    def counting_relay(self, sandbox=False):
        """A relay counting the REST requests of the exchange under test; yields (relay, the
        variables that point a command at it). With `sandbox`, it relays the sandbox address, and
        the production addresses point where nothing listens."""
        env = {}
        if sandbox:
            variable, production = SANDBOX[self.session.exchange]
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                port = probe.getsockname()[1]
            env = {name: "%s://127.0.0.1:%d" % (scheme, port)
                   for name, scheme in production.items()}
        else:
            variable = REST_VARIABLE[self.session.exchange]
        with Relay(self.sim.exports[variable]) as relay:
            env[variable] = relay.url
            yield relay, env

    @contextlib.contextmanager
    def counted_seller(self, *options, sandbox=False):
        """A sell loop whose REST requests pass through a counting relay; yields (seller, relay).
        The seller is stopped on the way out, with its exit status in self.seller_status."""
        with self.counting_relay(sandbox) as (relay, env):
            seller = self.session.start("sell", *options, env=env)
            try:
                yield seller, relay
            finally:
                self.seller_status = seller.stop()

    def wait_passes(self, relay, passes, timeout=30):
        """Waits until the sell loop has begun `passes` more passes, so that every pass but the
        last has run whole since the call. True at once for a loop without passes."""
        today = os.environ.get("DIPHARVESTER_API", "current") in ("", "current")
        if today and self.session.exchange in PASS_BEGINS_TODAY:
            path_part, whole_body = PASS_BEGINS_TODAY[self.session.exchange]

            def match_body(path, body):
                return path_part in path and body == whole_body
            return relay.wait_count(match_body, relay.count(match_body, with_body=True) + passes,
                                    timeout, with_body=True)
        begins = PASS_BEGINS.get(self.session.exchange)
        if begins is None:
            return True

        def match(path):
            return begins in path
        return relay.wait_count(match, relay.count(match) + passes, timeout)

    def run_ok(self, word, *options):
        result = self.session.run(word, *options)
        self.assertEqual(result.code, 0, result)
        return result

    def open_buys(self, key):
        return {o.id: o for o in self.session.state().open_orders(key, "buy")}


class Commands(Exchange):
    """One market, step by step; each test sets up what it needs on a simulator of its own."""

    def setUp(self):
        super().setUp()
        s = self.session
        self.market, self.key = strategy.choose_market(s)
        self.price = strategy.last_price(s, self.key, self.market)
        self.size = strategy.order_size(s.state(), self.key)
        self.decimals = s.state().decimals_of(self.key)
        # A second market for the hold list: another one with a base sold in a fixed amount.
        self.held = None
        venue = s.state()
        for name, key in s.markets():
            if key != self.key and venue.base_of(key) in records.HOLD_AMOUNT:
                self.held = (name, key)
                break

    def fmt(self, price):
        return "%.*f" % (self.decimals if self.decimals is not None else 8, price)

    def test_markets(self):
        listed, result = self.session.run_json("markets")
        self.assertIsInstance(listed, list, result)
        names = [item["name"] for item in listed]
        self.assertIn(self.market, names)
        keys = list(self.session.state().markets)
        mapped = [session.venue_key(self.session.exchange, n, keys) for n in names]
        if self.session.exchange != "Bitstamp":
            # Read from the exchange: exactly the simulator's markets. (Bitstamp's list is the
            # program's own table.)
            self.assertEqual(sorted(mapped, key=str), sorted(keys), names)
        self.assertEqual(result.prompts, [])  # public: no credentials asked

    def test_book(self):
        agg = strategy.nice_step(self.price * 0.005)
        sides = {}
        for side in ("bids", "asks"):
            book, result = self.session.run_json(
                "book", "--market=" + self.market, "--side=" + side, "--agg=%.12g" % agg)
            self.assertIsInstance(book, list, result)
            self.assertGreater(len(book), 1)
            sizes = [level["size"] for level in book]
            self.assertEqual(sizes, sorted(sizes, reverse=True), "largest levels first")
            sides[side] = [level["price"] for level in book]
        self.assertLessEqual(max(sides["bids"]), min(sides["asks"]) + agg)
        self.assertLess(min(sides["bids"]), self.price)

    def test_order(self):
        price = self.fmt(self.price * 0.6)
        before = self.open_buys(self.key)
        self.run_ok("order", "--side=buy", "--market=" + self.market,
                    "--size=%.12g" % self.size, "--price=" + price)
        placed = [o for i, o in self.open_buys(self.key).items() if i not in before]
        self.assertEqual(len(placed), 1)
        self.assertAlmostEqual(placed[0].price, float(price))
        self.assertAlmostEqual(placed[0].amount, self.size)

    def place_ladder(self):
        """Runs buy for real; (the steps it printed, the open buys before it ran)."""
        _, options = strategy.find_ladder(self.session, self.market, self.price, self.size)
        standing = self.open_buys(self.key)
        result = self.run_ok("buy", *options)
        placed = strategy.parse_ladder(result.lines)
        self.assertIsInstance(placed, list, result)
        return placed, standing

    def test_buy(self):
        # What the ladder will be, from a test run, which places nothing.
        before = self.open_buys(self.key)
        ladder, _ = strategy.find_ladder(self.session, self.market, self.price, self.size)
        self.assertEqual(self.open_buys(self.key), before, "a test run placed nothing")
        # An order already at a ladder price stays; one elsewhere of the ladder's size is
        # cancelled; a larger one elsewhere stays.
        first = self.fmt(ladder[0]["price"])
        for size, price in ((self.size, first), (self.size, self.fmt(self.price * 0.6)),
                            (2 * self.size, self.fmt(self.price * 0.62))):
            self.run_ok("order", "--side=buy", "--market=" + self.market,
                        "--size=%.12g" % size, "--price=" + price)

        placed, standing = self.place_ladder()
        now = self.open_buys(self.key)
        self.assertEqual(len(standing), 3)
        for order in standing.values():
            with self.subTest(order=order):
                at_ladder = any(abs(order.price - step["price"]) < 1e-9 for step in placed)
                kept = at_ladder or order.amount > self.size + 1e-12
                self.assertEqual(order.id in now, kept)
        for step in placed:
            at = [o for o in now.values() if abs(o.price - step["price"]) < 1e-9]
            self.assertEqual(len(at), 1, "one open buy at %s: %s" % (step["price"], at))
            self.assertAlmostEqual(at[0].amount, self.size)

    def sell_through_ladder(self, hold, sandbox=False):
        """Places the ladder, then runs sell while the price falls through its two highest steps
        (and, with `hold`, below a buy on the held market): every fill is answered once, also after
        another whole pass of the loop. With `sandbox`, sell runs with --sandbox=Y and reaches the
        exchange at its sandbox addresses only."""
        placed, _ = self.place_ladder()
        ladder = sorted((step["price"] for step in placed), reverse=True)
        self.assertGreater(len(ladder), 1, "a ladder of one step: %s" % placed)
        s = self.session
        held = self.held if hold else None
        options = []
        if held:
            # A buy on the held market, just under its price.
            name, key = held
            price = strategy.last_price(s, key, name)
            venue = s.state()
            decimals = venue.decimals_of(key)
            self.run_ok("order", "--side=buy", "--market=" + name,
                        "--size=%.12g" % strategy.order_size(venue, key),
                        "--price=%.*f" % (decimals if decimals is not None else 8, price * 0.99))
            options = ["--hold=" + name]
        if sandbox:
            options.append("--sandbox=Y")
        with self.counted_seller("--price=%g" % MULTIPLIER, "--notify=0", *options,
                                 sandbox=sandbox) as (seller, relay):
            self.assertIsNotNone(seller.wait_line(lambda l: l.startswith("Listening to"), 30),
                                 "\n".join(seller.errors))
            before = s.state()
            s.set_price(self.key, (ladder[1] + ladder[2]) / 2 if len(ladder) > 2
                        else ladder[-1] * 0.999)
            if held:
                name, key = held
                s.set_price(key, strategy.last_price(s, key, name) * 0.98)
            hold_keys = [held[1]] if held else []

            def check():
                return records.SellCheck(before, s.state(), MULTIPLIER, hold=hold_keys)
            settled = wait_until(lambda: (lambda c: c if c.settled() and c.answered else None)(
                check()), 20, pause=0.2)
            self.assertTrue(settled, str(check()))
            self.assertGreaterEqual(settled.answered, 2 if not held else 3, str(settled))
            # Another whole pass: nothing answered twice.
            self.assertTrue(self.wait_passes(relay, 2), "no further pass of the sell loop")
            again = check()
            self.assertTrue(again.settled(), str(again))
            # The polling loops print "[FILLED...] " lines, GDAX's loop the feed's messages.
            self.assertTrue(any(l.startswith("[FILLED...] ") or '"reason":"filled"' in l
                                for l in seller.lines), "\n".join(seller.lines))
            if sandbox:
                self.assertGreater(relay.count(lambda path: True), 0, "no request to the sandbox")
        self.assertIn(self.seller_status, (-15, 143), "\n".join(seller.errors))

    def test_sell(self):
        self.sell_through_ladder(hold=True)

    def test_sell_catch_up(self):
        """Buys filled while no sell loop ran: `sell --catch-up --test` names them and places
        nothing, a start with --catch-up answers each once, and a second start answers none."""
        placed, _ = self.place_ladder()
        ladder = sorted((step["price"] for step in placed), reverse=True)
        self.assertGreater(len(ladder), 1, "a ladder of one step: %s" % placed)
        s = self.session
        before = s.state()
        low = (ladder[1] + ladder[2]) / 2 if len(ladder) > 2 else ladder[-1] * 0.999
        s.set_price(self.key, low)

        def check():
            return records.SellCheck(before, s.state(), MULTIPLIER)
        # Filled in full, since CEX.IO answers an order only once it is closed.
        self.assertTrue(wait_until(lambda: check().owed >= 2 and not any(
            o.price > low for o in self.open_buys(self.key).values()), 20), str(check()))

        tried = s.run("sell", "--price=%g" % MULTIPLIER, "--notify=0", "--catch-up=1h", "--test")
        self.assertEqual(tried.code, 0, tried)
        self.assertGreaterEqual(sum(": owed, would be answered" in l for l in tried.lines), 2,
                                tried)
        self.assertFalse(check().sold, "a test placed sells: %s" % check())

        answered = []
        for start in range(2):
            with self.counted_seller("--price=%g" % MULTIPLIER, "--notify=0",
                                     "--catch-up=1h") as (seller, relay):
                self.assertIsNotNone(seller.wait_line(lambda l: l.startswith("Listening to"), 30),
                                     "\n".join(seller.errors))
                self.assertTrue(self.wait_passes(relay, 2), "no further pass of the sell loop")
                done = check()
                self.assertTrue(done.settled(), "start %d: %s\n%s" % (start + 1, done,
                                                                       "\n".join(seller.lines)))
                answered.append(sum(": answered now" in l for l in seller.lines))
                if start == 1:
                    self.assertGreaterEqual(
                        sum(": already answered by sell order" in l for l in seller.lines), 2,
                        "\n".join(seller.lines))
            self.assertIn(self.seller_status, (-15, 143), "\n".join(seller.errors))
        self.assertGreaterEqual(answered[0], 2)
        self.assertEqual(answered[1], 0)

    def test_sell_sandbox(self):
        if self.session.exchange not in SANDBOX:
            self.skipTest("%s has no sandbox" % self.session.exchange)
        self.sell_through_ladder(hold=False, sandbox=True)

    def test_profits(self):
        self.sell_through_ladder(hold=False)
        s = self.session
        sells = [o for o in s.state().open_orders(self.key, "sell")]
        self.assertTrue(sells, "no sell orders")
        # The price rises past every sell order, which then fill.
        s.set_price(self.key, max(o.price for o in sells) * 1.01)
        ids = {o.id for o in sells}
        done = wait_until(lambda: all(o.status == "filled" for o in s.state().orders
                                      if o.id in ids), 10)
        self.assertTrue(done)
        profits, result = s.run_json("profits", "--multiplier=%g" % MULTIPLIER)
        self.assertIsInstance(profits, list, result)
        mine = [p for p in profits if p["market"] == self.market]
        self.assertEqual(len(mine), 1, profits)
        expected = sum(o.filled * (o.price - o.price / MULTIPLIER)
                       for o in s.state().orders if o.market == self.key and o.side == "sell"
                       and o.status == "filled")
        places = self.decimals if self.decimals is not None else 8
        self.assertAlmostEqual(mine[0]["profit"], records.round_price(expected, places),
                               delta=1.5 * 10 ** -places)
        self.assertEqual(mine[0]["currency"], s.state().quote_of(self.key))


class Faults(Exchange):
    """A fifth of the requests fail in every way the fault flag knows."""

    faults = 0.2

    def attempt(self, word, *options, tries=8):
        for _ in range(tries):
            result = self.session.run(word, *options)
            if result.code == 0:
                return result
        self.fail("%s failed %d times: %s" % (word, tries, result))

    def cancel_after_a_partial_fill(self, s, key, market, price, size, places, check, seller):
        """A buy that the user cancels by hand once it filled in part: its filled part is owed a
        sell like any fill (GDAX tells of it as a done buy, reason "canceled")."""
        step = records.round_price(price * 0.95, places)
        self.attempt("order", "--side=buy", "--market=" + market, "--size=%.12g" % size,
                     "--price=%.*f" % (places, step))
        # A failed attempt may have placed its order all the same: each is cancelled.
        ids = [o.id for o in s.state().open_orders(key, "buy") if abs(o.price - step) < 1e-9]
        self.assertTrue(ids, "no buy at %s" % step)
        s.set_price(key, price * 0.945, cancel=ids)
        partly = [o for o in s.state().orders if o.id in ids]
        self.assertTrue(all(o.status == "cancelled" and 0 < o.filled < o.amount for o in partly),
                        str(partly))
        settled = wait_until(lambda: check().settled(), 40, pause=0.25)
        self.assertTrue(settled, "%s\nthe program's log:\n%s" % (
            check(), "\n".join(seller.errors[-40:])))

    def test_no_fill_lost_and_none_sold_twice(self):
        s = self.session
        for _ in range(8):  # the market list itself may meet a fault
            try:
                market, key = strategy.choose_market(s)
                break
            except RuntimeError:
                continue
        else:
            self.fail("no market list")
        price = strategy.last_price(s, key, market)
        venue = s.state()
        size = strategy.order_size(venue, key)
        decimals = venue.decimals_of(key)
        places = decimals if decimals is not None else 8
        # Four buys just under the price; a failed attempt may still have placed its order, which
        # the sell loop must answer all the same.
        steps = [records.round_price(price * (1 - 0.01 * i), places) for i in range(1, 5)]
        for step in steps:
            if not any(abs(o.price - step) < 1e-9 for o in s.state().open_orders(key, "buy")):
                self.attempt("order", "--side=buy", "--market=" + market,
                             "--size=%.12g" % size, "--price=%.*f" % (places, step))
        with self.counting_relay() as (relay, env):
            seller = None
            for _ in range(8):
                seller = s.start("sell", "--price=%g" % MULTIPLIER, "--notify=0", env=env)
                if seller.wait_line(lambda l: l.startswith("Listening to"), 30):
                    break
                seller.stop()
                seller = None
            self.assertIsNotNone(seller, "sell never started listening")
            try:
                before = s.state()

                def check():
                    return records.SellCheck(before, s.state(), MULTIPLIER)
                # Two dips, each filling two buys, with the loop answering in between.
                for low in (price * 0.975, price * 0.955):
                    s.set_price(key, low)
                    settled = wait_until(lambda: check().settled(), 40, pause=0.25)
                    self.assertTrue(settled, "%s\nthe program's log:\n%s" % (
                        check(), "\n".join(seller.errors[-40:])))
                if OPTIONS.exchange == "GDAX":
                    self.cancel_after_a_partial_fill(s, key, market, price, size, places, check,
                                                     seller)
                # More whole passes, some of them meeting faults: still nothing sold twice.
                self.assertTrue(self.wait_passes(relay, 3, timeout=40),
                                "no further passes of the sell loop")
                final = check()
                self.assertTrue(final.settled(), str(final))
                self.assertGreaterEqual(final.answered, 5 if OPTIONS.exchange == "GDAX" else 4,
                                        str(final))
                self.assertIsNotNone(self.sim.wait_event(lambda e: e.get("event") == "fault", 0),
                                     "the fault flag did nothing")
            finally:
                seller.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--bot", required=True)
    parser.add_argument("--exchange", required=True, help="as the simulator names it")
    parser.add_argument("--case", choices=("commands", "faults"), required=True)
    parser.parse_args(namespace=OPTIONS)
    with Simulator(OPTIONS.sim, speed=0) as probe:
        if OPTIONS.exchange not in probe.exchanges():
            print("the simulator has no stand-in for %s (it has %s): skipped"
                  % (OPTIONS.exchange, ", ".join(probe.exchanges()) or "none"))
            return SKIPPED
    case = Commands if OPTIONS.case == "commands" else Faults
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
