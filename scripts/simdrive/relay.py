"""An HTTP relay between the bot and one of the simulator's REST APIs that counts the requests it
passes on, so that a test can wait for the bot's next pass instead of guessing a pause:

    with Relay(sim.exports["DIPHARVESTER_BITSTAMP_REST"]) as relay:
        env["DIPHARVESTER_BITSTAMP_REST"] = relay.url
        ...
        relay.wait_count(lambda path: "/open_orders/" in path, seen + 2, 30)

A reply the simulator does not give (a dropped connection) is not given either."""

import http.client
import http.server
import threading
import urllib.parse

# Hop-by-hop headers, and the length, which the relay sets itself. The Host header goes on as the
# bot sent it: Bittrex signs the whole URL, its host included.
_SKIPPED = {"connection", "keep-alive", "transfer-encoding", "content-length"}


class Relay:
    def __init__(self, upstream):
        parts = urllib.parse.urlsplit(upstream)
        self._upstream = (parts.hostname, parts.port)
        self._paths = []  # every request's path, in order
        self._bodies = []  # and its body as text ("" when none)
        self._cond = threading.Condition()
        relay = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _forward(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                headers = {k: v for k, v in self.headers.items() if k.lower() not in _SKIPPED}
                upstream = http.client.HTTPConnection(*relay._upstream, timeout=60)
                try:
                    upstream.request(self.command, self.path, body=body, headers=headers)
                    reply = upstream.getresponse()
                    data = reply.read()
                except (OSError, http.client.HTTPException):
                    self.close_connection = True
                    return
                finally:
                    upstream.close()
                    relay._count(self.path, (body or b"").decode("utf-8", "replace"))
                self.send_response(reply.status, reply.reason)
                for name, value in reply.getheaders():
                    if name.lower() not in _SKIPPED:
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_POST = do_DELETE = do_PUT = _forward

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.url = urllib.parse.urlunsplit(
            (parts.scheme, "127.0.0.1:%d" % self._server.server_address[1], parts.path, "", ""))
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        return False

    def _count(self, path, body):
        with self._cond:
            self._paths.append(path)
            self._bodies.append(body)
            self._cond.notify_all()

    def _matching(self, predicate, with_body):
        pairs = zip(self._paths, self._bodies)
        if with_body:
            return sum(1 for path, body in pairs if predicate(path, body))
        return sum(1 for path, _ in pairs if predicate(path))

    def count(self, predicate, with_body=False):
        """How many requests so far had a path (and with `with_body`, a body: predicate(path,
        body)) for which `predicate` holds."""
        with self._cond:
            return self._matching(predicate, with_body)

    def wait_count(self, predicate, count, timeout, with_body=False):
        """True once `count` requests had a path (and body) for which `predicate` holds; False
        when `timeout` seconds pass first."""
        with self._cond:
            return self._cond.wait_for(
                lambda: self._matching(predicate, with_body) >= count, timeout)
