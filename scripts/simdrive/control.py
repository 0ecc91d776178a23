"""The simulator's control server: GET /state (every venue's markets, orders, fills and
balances) and POST /price (puts a market's price somewhere at once, and cancels orders by
hand)."""

import json
import urllib.error
import urllib.parse
import urllib.request


class ControlError(Exception):
    pass


def _call(request, timeout):
    try:
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            return reply.read().decode("utf-8")
    except urllib.error.HTTPError as e:
        body = e.read().decode("utf-8", "replace")
        raise ControlError("%s %s: %d %s" % (request.get_method(), request.full_url, e.code,
                                             body.strip())) from None
    except (urllib.error.URLError, OSError) as e:
        raise ControlError("%s %s: %s" % (request.get_method(), request.full_url, e)) from None


def get_state(base, timeout=10.0):
    """The simulator's whole state as JSON (see records.py for how it is read)."""
    text = _call(urllib.request.Request(base.rstrip("/") + "/state"), timeout)
    try:
        return json.loads(text)
    except ValueError:
        raise ControlError("GET /state: not JSON: %r" % text[:200]) from None


def set_price(base, exchange, market, price, timeout=10.0, cancel=()):
    """Puts the price of `market` (the venue's key, "BTC-EUR") of `exchange` at `price` and fills
    what that crosses; then cancels the orders of `cancel` (venue ids) as the user does by hand,
    before a crossed one fills its next part."""
    fields = [("exchange", exchange), ("market", market), ("price", repr(float(price)))]
    fields += [("cancel", str(order)) for order in cancel]
    body = urllib.parse.urlencode(fields)
    request = urllib.request.Request(
        base.rstrip("/") + "/price", data=body.encode(),
        headers={"Content-Type": "application/x-www-form-urlencoded"}, method="POST")
    _call(request, timeout)
