"""Times whole dipharvester commands against a local stand-in of an exchange, side by side with
the floor of the same work, and prints the ratios the performance targets are stated in.

    /usr/bin/python3 bench/commands.py BUILD_DIR [RUNS [EXCHANGE...]]

The floor of `book` is a bare fetch of the same reply (the curl tool) plus a bare simdjson parse
of it (bench/tools/parse_floor). Peak RSS is compared with that of `dipharvester exchanges`,
which starts the same program and reads nothing. Each figure is the median of RUNS runs
(default 8), taken in turns so that a slow spell of the machine hits all of them alike.
"""

import http.server
import os
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def bitstamp_book(levels):
    """A reply of Bitstamp's documented order book shape with `levels` bids and asks."""
    rng = random.Random(42)
    bids = ",".join('["%.2f", "%.8f"]' % (70000 - 0.01 * i, rng.uniform(0.001, 5)) for i in range(levels))
    asks = ",".join('["%.2f", "%.8f"]' % (70000.01 + 0.01 * i, rng.uniform(0.001, 5)) for i in range(levels))
    return ('{"timestamp": "1700000000", "microtimestamp": "1700000000000000", '
            '"bids": [%s], "asks": [%s]}' % (bids, asks)).encode()


def bittrex_book(levels):
    """Bittrex's documented order book reply (type=buy): one side, as a list of rates."""
    rng = random.Random(42)
    side = ",".join('{"Quantity": %.8f, "Rate": %.8f}' % (rng.uniform(0.001, 5), 0.07 - 1e-7 * i)
                    for i in range(levels))
    return ('{"success": true, "message": "", "result": [%s]}' % side).encode()


BITTREX_MARKETS = (b'{"success": true, "message": "", "result": [{"MarketCurrency": "LTC", '
                   b'"BaseCurrency": "BTC", "MarketCurrencyLong": "Litecoin", '
                   b'"BaseCurrencyLong": "Bitcoin", "MinTradeSize": 0.01, "MarketName": "BTC-LTC", '
                   b'"IsActive": true, "Created": "2014-02-13T00:00:00", "Notice": null, '
                   b'"IsSponsored": null, "LogoUrl": null}]}')


CEXIO_LIMITS = (b'{"e": "currency_limits", "ok": "ok", "data": {"pairs": [{"symbol1": "BTC", '
                b'"symbol2": "USD", "minLotSize": 0.01, "minLotSizeS2": 2.5, "maxLotSize": 30, '
                b'"minPrice": "100", "maxPrice": "35000"}]}}')


def gdax_book(orders):
    """A reply of GDAX's documented level-3 book shape with `orders` bids and asks, one entry
    per order with its id."""
    rng = random.Random(42)
    bids = ",".join('["%.2f", "%.8f", "3b0f1225-7f84-490b-a29f-%012x"]' %
                    (70000 - 0.01 * i, rng.uniform(0.001, 5), i) for i in range(orders))
    asks = ",".join('["%.2f", "%.8f", "da863862-25f4-4868-ac41-%012x"]' %
                    (70000.01 + 0.01 * i, rng.uniform(0.001, 5), i) for i in range(orders))
    return ('{"sequence": 3428591746, "bids": [%s], "asks": [%s]}' % (bids, asks)).encode()


GDAX_PRODUCTS = (b'[{"id": "BTC-EUR", "base_currency": "BTC", "quote_currency": "EUR", '
                 b'"base_min_size": "0.01", "base_max_size": "10000.00", "quote_increment": "0.01"}]')


class Server:
    """Answers each request with the body of the first route its path contains, on a kept-alive
    HTTP/1.1 connection."""

    def __init__(self, routes):
        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                body = next((b for part, b in routes.items() if part in self.path), None)
                if body is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = answer

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]


def cexio_book(levels):
    """CEX.IO's documented order book reply: both sides as [price, amount] number pairs."""
    rng = random.Random(42)
    bids = ",".join("[%.1f, %.8f]" % (70000 - 0.1 * i, rng.uniform(0.001, 5)) for i in range(levels))
    asks = ",".join("[%.1f, %.8f]" % (70000.1 + 0.1 * i, rng.uniform(0.001, 5)) for i in range(levels))
    return ('{"timestamp": 1700000000, "bids": [%s], "asks": [%s], "pair": "BTC:USD", '
            '"id": 66478439, "sell_total": "2100.5", "buy_total": "150000000.0"}'
            % (bids, asks)).encode()


# Each exchange's `book` run: its address variable, the command's options, the routes of its
# stand-in, and the request whose reply is the book (fetched bare for the floor).
BOOKS = [
    {
        "name": "Bitstamp", "variable": "DIPHARVESTER_BITSTAMP_REST",
        "options": ["--market=btceur", "--side=bids", "--agg=1"],
        "routes": {"/order_book/": bitstamp_book(50_000)},
        "fetch": ["-X", "POST", "/order_book/btceur/"],
    },
    {
        "name": "Bittrex", "variable": "DIPHARVESTER_BITTREX_REST",
        "options": ["--market=BTC-LTC", "--side=bids", "--agg=0.00001"],
        "routes": {"getmarkets": BITTREX_MARKETS, "getorderbook": bittrex_book(50_000)},
        "fetch": ["/public/getorderbook?market=BTC-LTC&type=buy"],
    },
    {
        "name": "CexIo", "variable": "DIPHARVESTER_CEXIO_REST",
        "options": ["--market=BTC-USD", "--side=bids", "--agg=10"],
        "routes": {"currency_limits": CEXIO_LIMITS, "order_book": cexio_book(50_000)},
        "fetch": ["/order_book/BTC/USD/"],
    },
    {
        # The level-3 book, 200,000 orders a side (about 25 MB); "/book" comes first, as the
        # book's path also holds "/products".
        "name": "GDAX", "variable": "DIPHARVESTER_GDAX_REST",
        "options": ["--market=BTC-EUR", "--side=bids", "--agg=1"],
        "routes": {"/book": gdax_book(200_000), "/products": GDAX_PRODUCTS},
        "fetch": ["/products/BTC-EUR/book?level=3"],
    },
]


def run(argv, env=None):
    """Wall seconds and peak RSS in bytes of one run; fails loudly on a non-zero exit. GNU time
    starts the command, so that its peak RSS is its own and not that of a fork of this script."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(argv), done.stderr.decode(errors="replace")))
        return wall, int(report.read().split()[-1]) * 1024


def measure(binary, parse_floor, entry, runs):
    book_body = next(body for part, body in entry["routes"].items() if part in entry["fetch"][-1])
    server = Server(entry["routes"])
    with tempfile.NamedTemporaryFile(suffix=".json") as saved:
        saved.write(book_body)
        saved.flush()
        env = dict(os.environ, **{entry["variable"]: server.url})
        book = [binary, "book", "--exchange=" + entry["name"]] + entry["options"]
        fetch = ["curl", "-s", "-f", "-o", "/dev/null"] + entry["fetch"][:-1] + [
            server.url + entry["fetch"][-1]]
        times = {"book": [], "fetch": [], "parse": [], "exchanges": []}
        rss = {"book": [], "exchanges": []}
        for _ in range(runs):
            for name, argv in (("fetch", fetch), ("parse", [parse_floor, saved.name]),
                               ("book", book), ("exchanges", [binary, "exchanges"])):
                wall, peak = run(argv, env)
                times[name].append(wall)
                if name in rss:
                    rss[name].append(peak)
    server.httpd.shutdown()

    med = {name: statistics.median(values) for name, values in times.items()}
    peak = {name: statistics.median(values) for name, values in rss.items()}
    floor = med["fetch"] + med["parse"]
    mb = 1 << 20
    print("%s book (%.1f MB), medians of %d runs" % (entry["name"], len(book_body) / mb, runs))
    print("  book        %7.1f ms   peak RSS %6.1f MB" % (med["book"] * 1e3, peak["book"] / mb))
    print("  fetch       %7.1f ms   (curl)" % (med["fetch"] * 1e3))
    print("  parse       %7.1f ms   (bare simdjson)" % (med["parse"] * 1e3))
    print("  exchanges   %7.1f ms   peak RSS %6.1f MB" % (med["exchanges"] * 1e3, peak["exchanges"] / mb))
    print("  wall / floor:             %.2f   (target <= 1.2)" % (med["book"] / floor))
    print("  RSS above start / body:   %.2f   (target <= 2)" %
          ((peak["book"] - peak["exchanges"]) / len(book_body)))


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    only = sys.argv[3:]
    binary = os.path.join(build, "dipharvester")
    parse_floor = os.path.join(build, "bench", "parse_floor")
    for entry in BOOKS:
        if not only or entry["name"] in only:
            measure(binary, parse_floor, entry, runs)


if __name__ == "__main__":
    main()
