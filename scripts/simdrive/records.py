"""Reads the simulator's records (GET /state) and counts what the bot did: orders placed, fills,
sell orders answering the fills, profit.

Numbers may come as JSON numbers or as strings; both are read.
"""

import collections

Order = collections.namedtuple("Order", "id market side price amount filled status")
Fill = collections.namedtuple("Fill", "id order_id market side price amount fee")


def _number(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return 0.0


def _text(value):
    return "" if value is None else str(value)


def _named(items, key_names=("exchange", "name")):
    """{name: item} of a list of objects that carry their name, or the dict itself."""
    if isinstance(items, dict):
        return items
    named = {}
    for item in items or []:
        if isinstance(item, dict):
            for key in key_names:
                if key in item:
                    named[_text(item[key])] = item
                    break
    return named


class Venue:
    """One exchange's records in the simulator."""

    def __init__(self, name, raw):
        self.name = name
        self.raw = raw
        # key -> the market as the simulator describes it (base, quote, decimals, price...)
        self.markets = {}
        for market in raw.get("markets", []) or []:
            if isinstance(market, str):
                self.markets[market] = {}
            elif isinstance(market, dict):
                key = _text(market.get("key") or market.get("market") or market.get("name"))
                if not key and market.get("base") and market.get("quote"):
                    key = "%s-%s" % (market["base"], market["quote"])
                self.markets[key] = market
        self.orders = [
            Order(_text(o.get("id")), _text(o.get("market")), _text(o.get("side")).lower(),
                  _number(o.get("price")), _number(o.get("amount")), _number(o.get("filled")),
                  _text(o.get("status")).lower())
            for o in raw.get("orders", []) or []]
        self.fills = [
            Fill(_text(f.get("id")), _text(f.get("orderId") or f.get("order_id") or f.get("order")),
                 _text(f.get("market")), _text(f.get("side")).lower(), _number(f.get("price")),
                 _number(f.get("amount")), _number(f.get("fee")))
            for f in raw.get("fills", []) or []]
        self.balances = {}
        for currency, balance in (raw.get("balances", {}) or {}).items():
            if isinstance(balance, dict):
                self.balances[currency] = (_number(balance.get("available")) +
                                           _number(balance.get("held")))
            else:
                self.balances[currency] = _number(balance)

    def base_of(self, key):
        market = self.markets.get(key) or {}
        return _text(market.get("base")) or key.split("-")[0]

    def quote_of(self, key):
        market = self.markets.get(key) or {}
        return _text(market.get("quote")) or (key.split("-") + [""])[1]

    def price_of(self, key):
        market = self.markets.get(key) or {}
        for name in ("price", "last"):
            if name in market:
                return _number(market[name])
        ticker = market.get("ticker")
        if isinstance(ticker, dict):
            return _number(ticker.get("last"))
        return None

    def decimals_of(self, key):
        market = self.markets.get(key) or {}
        for name in ("priceDecimals", "price_decimals", "precision"):
            if name in market:
                return int(_number(market[name]))
        return None

    def open_orders(self, key=None, side=None):
        return [o for o in self.orders if o.status == "open" and (key is None or o.market == key)
                and (side is None or o.side == side)]


def venues(state):
    """{exchange name: Venue} of a GET /state reply."""
    raw = state.get("exchanges", state) if isinstance(state, dict) else state
    return {name: Venue(name, item) for name, item in _named(raw).items()
            if isinstance(item, dict)}


def venue(state, exchange):
    found = venues(state)
    if exchange not in found:
        raise KeyError("the simulator has no records of %s (it has %s)"
                       % (exchange, ", ".join(sorted(found)) or "none"))
    return found[exchange]


def round_price(price, decimals):
    """The price brought to `decimals` places the way the bot does: written out and read back."""
    return float("%.*f" % (decimals, price))


# The fixed quantity sold of a filled buy on a market of the hold list, by base currency.
HOLD_AMOUNT = {"BTC": 0.01, "ETH": 0.02}


class SellCheck:
    """Whether every buy filled since `before` was answered by sell orders exactly once: at the buy
    price times `multiplier` brought to the market's decimals, for the filled amount (on a market
    of `hold`, the fixed hold amount for each fill, never more than was filled).

    `before` and `after` are Venue records: from when the sell loop started listening and now."""

    def __init__(self, before, after, multiplier, hold=(), decimals=None):
        self.problems = []
        self.owed = 0  # buy prices whose fills are not (yet) answered in full
        self.answered = 0  # buy prices whose fills are answered in full
        old_orders = {o.id: o for o in before.orders}
        # What was bought since listening started, by market and limit price.
        bought = collections.defaultdict(float)
        for o in after.orders:
            if o.side != "buy":
                continue
            earlier = old_orders.get(o.id)
            gained = o.filled - (earlier.filled if earlier else 0.0)
            if gained > 1e-12:
                bought[(o.market, o.price)] += gained
        # The sell orders placed since then, by market and price.
        sold = collections.defaultdict(list)
        for o in after.orders:
            if o.side == "sell" and o.id not in old_orders:
                sold[(o.market, o.price)].append(o.amount)
        self.bought = dict(bought)
        self.sold = {k: list(v) for k, v in sold.items()}
        expected_prices = set()
        for (market, price), amount in sorted(bought.items()):
            places = decimals(market) if decimals else after.decimals_of(market)
            if places is None:
                places = 8
            target = (market, round_price(price * multiplier, places))
            expected_prices.add(target)
            amounts = sold.get(target, [])
            if market in hold and after.base_of(market) in HOLD_AMOUNT:
                fixed = HOLD_AMOUNT[after.base_of(market)]
                if not amounts:
                    self.owed += 1
                elif any(a > fixed + 1e-9 for a in amounts) or sum(amounts) > amount + 1e-9:
                    self.problems.append("%s: held market's fills at %g answered by %s (at most "
                                         "%g each, %g in all)" % (market, price, amounts, fixed,
                                                                  amount))
                else:
                    self.answered += 1
                continue
            total = sum(amounts)
            if total > amount + 1e-9:
                self.problems.append("%s: %g bought at %g but %g sold at %g (%s): sold twice"
                                     % (market, amount, price, total, target[1], amounts))
            elif total < amount - 1e-9:
                self.owed += 1
            else:
                self.answered += 1
        for key, amounts in sorted(sold.items()):
            if key not in expected_prices:
                self.problems.append("%s: sell orders %s at %g answer no buy filled since the "
                                     "start" % (key[0], amounts, key[1]))

    def settled(self):
        """Every fill answered in full and nothing sold twice."""
        return not self.problems and self.owed == 0

    def __str__(self):
        return "; ".join(self.problems) or "%d answered, %d owed (bought %s, sold %s)" % (
            self.answered, self.owed, self.bought, self.sold)


class Summary:
    """What happened between two states of one venue, for a person to read at a glance."""

    def __init__(self, before, after, multiplier):
        old = {o.id for o in before.orders}
        new_orders = [o for o in after.orders if o.id not in old]
        old_fills = {f.id for f in before.fills}
        fills = [f for f in after.fills if f.id not in old_fills]
        self.exchange = after.name
        self.buys = sum(1 for o in new_orders if o.side == "buy")
        self.sells = sum(1 for o in new_orders if o.side == "sell")
        was_cancelled = {o.id for o in before.orders if o.status == "cancelled"}
        self.cancelled = sum(1 for o in after.orders
                             if o.status == "cancelled" and o.id not in was_cancelled)
        self.buy_fills = sum(1 for f in fills if f.side == "buy")
        self.sell_fills = sum(1 for f in fills if f.side == "sell")
        self.fees = collections.defaultdict(float)
        self.profit = collections.defaultdict(float)
        for f in fills:
            quote = after.quote_of(f.market)
            self.fees[quote] += f.fee
            if f.side == "sell":
                self.profit[quote] += f.amount * (f.price - f.price / multiplier)

    def lines(self):
        def money(amounts):
            return ", ".join("%.2f %s" % (v, k) for k, v in sorted(amounts.items())) or "0"
        return [
            "%s: %d buy orders placed, %d cancelled, %d buy fills (parts), %d sell orders placed, "
            "%d sell fills" % (self.exchange, self.buys, self.cancelled, self.buy_fills,
                               self.sells, self.sell_fills),
            "%s: profit of the filled sells %s (fees paid %s)" % (
                self.exchange, money(self.profit), money(self.fees)),
        ]
