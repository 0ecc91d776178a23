"""The driver's own pieces: reading the simulator's output, typing at prompts under a terminal,
and counting sells from the records. The programs here are small stand-ins written inline that
print the simulator's start lines or ask as the bot asks; the real runs are in strategy_test.py."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))

from simdrive import records, session, strategy, terminal  # noqa: E402
from simdrive.simulator import (Simulator, SimulatorError, parse_credentials,  # noqa: E402
                                parse_event, parse_export)

PYTHON = sys.executable


def script(text):
    """An executable file running `text` with this Python; removed at the end of the run."""
    handle = tempfile.NamedTemporaryFile("w", suffix=".py", delete=False)
    handle.write("#!%s\n%s" % (PYTHON, textwrap.dedent(text)))
    handle.close()
    os.chmod(handle.name, 0o755)
    unittest.addModuleCleanup(os.unlink, handle.name)
    return handle.name


class ReadingTest(unittest.TestCase):
    def test_export_lines(self):
        cases = [
            ("export DIPHARVESTER_SIM_CONTROL=http://127.0.0.1:4000",
             ("DIPHARVESTER_SIM_CONTROL", "http://127.0.0.1:4000")),
            ("export DIPHARVESTER_CEXIO_REST='http://127.0.0.1:4001/api/'",
             ("DIPHARVESTER_CEXIO_REST", "http://127.0.0.1:4001/api/")),
            ('{"exchange":"sim","event":"ready"}', None),
            ("export BROKEN", None),
            ("export A='unclosed", None),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(parse_export(line), expected)

    def test_event_lines(self):
        self.assertEqual(parse_event('{"exchange":"sim","event":"ready"}'),
                         {"exchange": "sim", "event": "ready"})
        for line in ("", "export X=1", "{not json", "[1,2]"):
            with self.subTest(line=line):
                self.assertIsNone(parse_event(line))

    def test_credentials_keep_the_prompt_order(self):
        event = {"exchange": "GDAX", "event": "credentials",
                 "prompts": "API secret|API key|GDAX passphrase", "typed": "s|k|p"}
        self.assertEqual(parse_credentials(event),
                         [("API secret", "s"), ("API key", "k"), ("GDAX passphrase", "p")])
        event["typed"] = "s|k"
        with self.assertRaises(SimulatorError):
            parse_credentials(event)


class AnswersTest(unittest.TestCase):
    def test_a_prompt_gets_the_value_of_its_name(self):
        answers = terminal.Answers([("API key", "k"), ("API secret", "s"),
                                    ("Customer ID", "c")],
                                   [("Pushover Application Key", "a"), ("Pushover User Key", "u")])
        self.assertEqual(answers.answer("API secret"), "s")
        self.assertEqual(answers.answer("api KEY"), "k")
        self.assertEqual(answers.answer("Bitstamp customer ID"), "c")  # the name ends the other
        self.assertEqual(answers.answer("Pushover Application Key"), "a")
        self.assertEqual(answers.answer("Pushover User Key"), "u")

    def test_an_unknown_name_gets_the_next_value_not_typed(self):
        answers = terminal.Answers([("Key", "k"), ("Secret", "s"), ("Login", "l")])
        self.assertEqual(answers.answer("Secret"), "s")
        self.assertEqual(answers.answer("something"), "k")
        self.assertEqual(answers.answer("else"), "l")

    def test_pushover_prompts_are_left_empty_without_keys(self):
        answers = terminal.Answers([("API key", "k")])
        self.assertEqual(answers.answer("Pushover Application Key"), "")


class MarketKeyTest(unittest.TestCase):
    def test_each_exchange_names_its_markets_its_own_way(self):
        keys = ["BTC-EUR", "LTC-BTC", "ETH-USD"]
        cases = [("Bitstamp", "btceur", "BTC-EUR"), ("GDAX", "BTC-EUR", "BTC-EUR"),
                 ("CEX.IO", "ETH-USD", "ETH-USD"), ("Bittrex", "BTC-LTC", "LTC-BTC"),
                 ("Bitstamp", "xrpeur", None)]
        for exchange, market, key in cases:
            with self.subTest(exchange=exchange, market=market):
                self.assertEqual(session.venue_key(exchange, market, keys), key)

    def test_nice_steps(self):
        for width, step in ((0.3, 0.2), (160, 200), (35, 50), (1e-5, 1e-5), (7.4, 5)):
            with self.subTest(width=width):
                self.assertAlmostEqual(strategy.nice_step(width), step)


def venue(orders, markets=None):
    raw = {"markets": markets or [{"key": "BTC-EUR", "base": "BTC", "quote": "EUR",
                                   "priceDecimals": 2}],
           "orders": [dict(zip(("id", "market", "side", "price", "amount", "filled", "status"), o))
                      for o in orders],
           "fills": [], "balances": {}}
    return records.Venue("Bitstamp", raw)


class SellCheckTest(unittest.TestCase):
    BUY = ("1", "BTC-EUR", "buy", 7000.0, 0.05, 0.0, "open")

    def check(self, after, hold=()):
        return records.SellCheck(venue([self.BUY]), venue(after), 1.05, hold=hold)

    def test_a_fill_answered_at_the_price_times_the_multiplier(self):
        filled = ("1", "BTC-EUR", "buy", 7000.0, 0.05, 0.05, "filled")
        cases = [
            ("answered", [filled, ("2", "BTC-EUR", "sell", 7350.0, 0.05, 0, "open")], True, 0),
            ("in two parts", [filled, ("2", "BTC-EUR", "sell", 7350.0, 0.02, 0, "open"),
                              ("3", "BTC-EUR", "sell", 7350.0, 0.03, 0, "open")], True, 0),
            ("not yet", [filled], False, 0),
            ("twice", [filled, ("2", "BTC-EUR", "sell", 7350.0, 0.05, 0, "open"),
                       ("3", "BTC-EUR", "sell", 7350.0, 0.05, 0, "open")], False, 1),
            ("wrong price", [filled, ("2", "BTC-EUR", "sell", 7000.0, 0.05, 0, "open")], False, 1),
        ]
        for name, after, settled, problems in cases:
            with self.subTest(name):
                check = self.check(after)
                self.assertEqual(check.settled(), settled, str(check))
                self.assertEqual(len(check.problems), problems, str(check))

    def test_a_held_market_sells_the_fixed_amount(self):
        filled = ("1", "BTC-EUR", "buy", 7000.0, 0.05, 0.05, "filled")
        held = self.check([filled, ("2", "BTC-EUR", "sell", 7350.0, 0.01, 0, "open")],
                          hold=("BTC-EUR",))
        self.assertTrue(held.settled(), str(held))
        whole = self.check([filled, ("2", "BTC-EUR", "sell", 7350.0, 0.05, 0, "open")],
                           hold=("BTC-EUR",))
        self.assertFalse(whole.settled())

    def test_fills_before_the_start_are_not_owed(self):
        filled = ("1", "BTC-EUR", "buy", 7000.0, 0.05, 0.05, "filled")
        check = records.SellCheck(venue([filled]), venue([filled]), 1.05)
        self.assertTrue(check.settled(), str(check))
        self.assertEqual(check.answered, 0)


class SimulatorTest(unittest.TestCase):
    STUB = """
        import signal, sys, time
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        print("export DIPHARVESTER_SIM_CONTROL=http://127.0.0.1:1", flush=True)
        print('{"exchange":"Bitstamp","event":"credentials","prompts":"API key|API secret",'
              '"typed":"k|s"}', flush=True)
        print('{"exchange":"sim","event":"ready"}', flush=True)
        print('{"exchange":"Bitstamp","event":"placed","id":"7"}', flush=True)
        time.sleep(60)
        """

    def test_start_lines_events_and_stop(self):
        with Simulator(script(self.STUB)) as sim:
            self.assertEqual(sim.control, "http://127.0.0.1:1")
            self.assertEqual(sim.exchanges(), ["Bitstamp"])
            self.assertEqual(sim.credentials["Bitstamp"], [("API key", "k"), ("API secret", "s")])
            event = sim.wait_event(lambda e: e.get("event") == "placed", 10)
            self.assertEqual(event["id"], "7")
        self.assertFalse(sim.running())

    def test_a_simulator_that_ends_before_ready(self):
        stub = script("import sys\nprint('export A=1')\nsys.exit(3)\n")
        with self.assertRaisesRegex(SimulatorError, "status 3"):
            Simulator(stub, ready_timeout=10).start()


class TerminalTest(unittest.TestCase):
    ASKS = """
        import getpass, sys
        for name in ("API key", "API secret", "Pushover Application Key"):
            print(name, "=", repr(getpass.getpass("Please enter your %s: " % name)), flush=True)
        """

    def test_answers_are_typed_with_echo_off(self):
        answers = terminal.Answers([("API key", "k3y"), ("API secret", "s3cret")])
        result = terminal.run(script(self.ASKS), [], {}, answers, timeout=20)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.lines, ["API key = 'k3y'", "API secret = 's3cret'",
                                        "Pushover Application Key = ''"])
        self.assertEqual(result.prompts, ["API key", "API secret", "Pushover Application Key"])

    def test_a_running_command_is_stopped(self):
        sleeper = script("import time\nprint('Listening to X...', flush=True)\ntime.sleep(60)\n")
        bot = terminal.Bot(sleeper, [], {}, terminal.Answers([]))
        self.assertIsNotNone(bot.wait_line(lambda line: line.startswith("Listening"), 10))
        self.assertEqual(bot.stop(grace=5), -15)


if __name__ == "__main__":
    unittest.main()
