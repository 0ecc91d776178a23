"""The steps of the strategy that both the demo and the end-to-end tests take: choose a market,
find a ladder that `buy` accepts, and move a market's price along a path."""

import json
import math
import time

# The least size of a buy order that the bot's ladder accepts, by base currency.
LADDER_MINIMUM = {"BTC": 0.02, "ETH": 0.1}


def nice_step(width):
    """A round step (1, 2 or 5 times a power of ten) near `width`."""
    if width <= 0:
        return 1.0
    power = 10 ** math.floor(math.log10(width))
    for factor in (1, 2, 5, 10):
        if width <= factor * power * 1.5:
            return float("%.12g" % (factor * power))
    return float("%.12g" % (10 * power))


def choose_market(session, prefer=("BTC", "ETH")):
    """(bot's market name, simulator's key) of the market to trade: the first one with a base in
    `prefer` (in that order of preference), else the first one."""
    markets = session.markets()
    if not markets:
        raise RuntimeError("%s lists no market the simulator knows" % session.exchange)
    venue = session.state()
    for base in prefer:
        for name, key in markets:
            if venue.base_of(key) == base:
                return name, key
    return markets[0]


def last_price(session, key, market):
    """The market's price: from the simulator's records, else the best ask of the bot's book."""
    price = session.state().price_of(key)
    if price:
        return price
    book, _ = session.run_json("book", "--market=" + market, "--side=asks", "--agg=0.00000001")
    if book:
        return min(level["price"] for level in book)
    raise RuntimeError("no price for %s on %s" % (market, session.exchange))


def order_size(venue, key):
    """The size of each buy order: the least the ladder and the market accept."""
    least = LADDER_MINIMUM.get(venue.base_of(key), 0.0)
    market = venue.markets.get(key) or {}
    try:
        least = max(least, float(market.get("minAmount", 0) or 0))
    except (TypeError, ValueError):
        pass
    if least <= 0:
        least = 1.0
    return least


def parse_ladder(lines):
    """The ladder that `buy` printed: [{"price": p, "size": s}, ...]; None when there is none."""
    for line in lines:
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, list):
            return value
    return None


def find_ladder(session, market, price, size, top=4, test=True, extra=()):
    """Runs `buy` (with --test unless `test` is false) with aggregations and dip settings from
    narrow to loose until one gives a ladder; (ladder, options used). Raises when none does."""
    tried = []
    for share in (0.005, 0.01, 0.0025, 0.02):
        agg = nice_step(price * share)
        for dip, dist in ((2, 1), (1, 1), (0, 1), (0, 0)):
            options = ["--market=" + market, "--agg=%.12g" % agg, "--size=%.12g" % size,
                       "--dip=%d" % dip, "--dist=%d" % dist, "--top=%d" % top] + list(extra)
            ladder, result = session.run_json("buy", *(options + (["--test"] if test else [])))
            if isinstance(ladder, list) and ladder:
                return ladder, options
            tried.append(result.stderr.strip().splitlines()[-1:] or ["exit %s" % result.code])
    raise RuntimeError("%s: no ladder on %s; last answers: %s" % (
        session.exchange, market, "; ".join(t[0] for t in tried[-3:])))


def walk(session, key, points, seconds, stop=None, step=0.5):
    """Moves the price of `key` through `points` (prices) in `seconds`, in steps of `step`
    seconds, straight between consecutive points. `stop()` true ends it early."""
    if len(points) < 2:
        return
    steps = max(1, int(seconds / step))
    legs = len(points) - 1
    start = time.monotonic()
    for i in range(steps + 1):
        if stop and stop():
            return
        at = i / steps * legs
        leg = min(int(at), legs - 1)
        share = at - leg
        price = points[leg] + (points[leg + 1] - points[leg]) * share
        session.set_price(key, price)
        pause = start + (i + 1) * step - time.monotonic()
        if pause > 0:
            time.sleep(pause)
