"""Times whole dipharvester commands against a local stand-in of an exchange, side by side with
the floor of the same work, and prints the ratios the performance targets are stated in.

    /usr/bin/python3 bench/commands.py BUILD_DIR [RUNS]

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


class Server:
    """Answers every request with one fixed body, on a kept-alive HTTP/1.1 connection."""

    def __init__(self, body):
        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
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


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    binary = os.path.join(build, "dipharvester")
    parse_floor = os.path.join(build, "bench", "parse_floor")

    body = bitstamp_book(50_000)
    server = Server(body)
    with tempfile.NamedTemporaryFile(suffix=".json") as saved:
        saved.write(body)
        saved.flush()
        env = dict(os.environ, DIPHARVESTER_BITSTAMP_REST=server.url)
        book = [binary, "book", "--exchange=Bitstamp", "--market=btceur", "--side=bids", "--agg=1"]
        fetch = ["curl", "-s", "-o", "/dev/null", "-X", "POST", server.url + "/order_book/btceur/"]
        times = {"book": [], "fetch": [], "parse": [], "exchanges": []}
        rss = {"book": [], "exchanges": []}
        for _ in range(runs):
            for name, argv in (("fetch", fetch), ("parse", [parse_floor, saved.name]),
                               ("book", book), ("exchanges", [binary, "exchanges"])):
                wall, peak = run(argv, env)
                times[name].append(wall)
                if name in rss:
                    rss[name].append(peak)

    med = {name: statistics.median(values) for name, values in times.items()}
    peak = {name: statistics.median(values) for name, values in rss.items()}
    floor = med["fetch"] + med["parse"]
    mb = 1 << 20
    print("Bitstamp book, 50,000 levels a side (%.1f MB), medians of %d runs" % (len(body) / mb, runs))
    print("  book        %7.1f ms   peak RSS %6.1f MB" % (med["book"] * 1e3, peak["book"] / mb))
    print("  fetch       %7.1f ms   (curl)" % (med["fetch"] * 1e3))
    print("  parse       %7.1f ms   (bare simdjson)" % (med["parse"] * 1e3))
    print("  exchanges   %7.1f ms   peak RSS %6.1f MB" % (med["exchanges"] * 1e3, peak["exchanges"] / mb))
    print("  wall / floor:             %.2f   (target <= 1.2)" % (med["book"] / floor))
    print("  RSS above start / body:   %.2f   (target <= 2)" %
          ((peak["book"] - peak["exchanges"]) / len(body)))


if __name__ == "__main__":
    main()
