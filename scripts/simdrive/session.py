"""One exchange of a running simulator, as the bot sees it: runs dipharvester commands pointed at
the simulator with the demo credentials typed in, and reads or steers the exchange's records."""

import json

from . import control, records, terminal

# The simulator names exchanges as the exchanges do; the bot's --exchange option spells one
# differently.
BOT_NAMES = {"CEX.IO": "CexIo"}


def bot_name(exchange):
    return BOT_NAMES.get(exchange, exchange)


def venue_key(exchange, market, keys):
    """The simulator's key ("BTC-EUR") of the bot's market name: "btceur" on Bitstamp, "BTC-EUR" on
    GDAX and CEX.IO, "BTC-LTC" (quote first) on Bittrex. None when no key fits."""
    flat = "".join(ch for ch in market.lower() if ch.isalnum())
    for key in keys:
        base, _, quote = key.partition("-")
        if exchange == "Bittrex":
            if flat == (quote + base).lower():
                return key
        elif flat == (base + quote).lower():
            return key
    for key in keys:  # any exchange naming its markets the other way round
        base, _, quote = key.partition("-")
        if flat in ((base + quote).lower(), (quote + base).lower()):
            return key
    return None


class Session:
    def __init__(self, simulator, bot_binary, exchange, poll_seconds=1, pushover=False,
                 echo=None):
        self.sim = simulator
        self.bot_binary = bot_binary
        self.exchange = exchange
        self.name = bot_name(exchange)
        self.env = dict(simulator.exports)
        self.env["DIPHARVESTER_POLL_SECONDS"] = str(poll_seconds)
        self.pushover = simulator.credentials.get("Pushover", []) if pushover else []
        self.echo = echo

    def answers(self):
        return terminal.Answers(self.sim.credentials.get(self.exchange, []), self.pushover)

    def command(self, word, *options):
        """The argument list of `dipharvester word --exchange=<this> options...`."""
        return [word, "--exchange=" + self.name] + list(options)

    def run(self, word, *options, timeout=60.0):
        """Runs a command to its end."""
        return terminal.run(self.bot_binary, self.command(word, *options), self.env,
                            self.answers(), timeout=timeout, echo=self.echo)

    def start(self, word, *options, env=None):
        """Starts a command that runs until it is stopped (sell); `env` adds to or replaces the
        session's variables for it."""
        return terminal.Bot(self.bot_binary, self.command(word, *options),
                            dict(self.env, **(env or {})), self.answers(), echo=self.echo)

    def run_json(self, word, *options, timeout=60.0):
        """Runs a command that prints one JSON value; (value, result). The value is None when the
        command failed or printed no JSON."""
        result = self.run(word, *options, timeout=timeout)
        value = None
        if result.code == 0:
            for line in result.lines:
                try:
                    value = json.loads(line)
                    break
                except ValueError:
                    continue
        return value, result

    def state(self):
        """This exchange's records in the simulator now."""
        return records.venue(control.get_state(self.sim.control), self.exchange)

    def set_price(self, key, price, cancel=()):
        control.set_price(self.sim.control, self.exchange, key, price, cancel=cancel)

    def markets(self):
        """[(bot's market name, simulator's key)] of the markets the bot lists, in its order."""
        listed, result = self.run_json("markets")
        if not isinstance(listed, list):
            raise RuntimeError("markets failed: %r" % result)
        keys = list(self.state().markets)
        found = []
        for item in listed:
            name = item.get("name", "") if isinstance(item, dict) else ""
            key = venue_key(self.exchange, name, keys)
            if key:
                found.append((name, key))
        return found
