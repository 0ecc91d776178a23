"""A WebSocket server for the tests, on the independent `websockets` library (Debian's
python3-websockets). It listens on 127.0.0.1 at a port the system picks and prints "PORT <n>",
then serves until it is killed. With --cert and --key it speaks TLS.

The path of a connection picks what the server does:
  /echo         answers every message with the same message
  /fragments    answers every message with three fragments that make up "one-two-three"
  /ping         answers every message with a ping, then "pong received" once the pong came
  /close/<code> answers the first message with a close frame of status <code>
  /drop         answers the first message by closing the TCP connection without a close frame
  /silent       never sends anything
  /feed         follows the scenario file given with --scenario (see below)

Every message received is printed as "RECV <connection> <message>", so a test can see what a
client sent. A scenario is a JSON list with one entry per connection, in order of arrival:
  {"expect": 2, "send": ["...", ...], "then": "drop" | "close" | "silent", "code": 1000}
The server waits for `expect` messages, sends the messages of `send` and then closes the TCP
connection, sends a close frame of status `code`, or stays silent (printing what it receives).
Connections beyond the list
are closed with status 1000.

A step with "subscribe": {"secret": <Base64>, "key": ..., "passphrase": ..., "within": <s>}
first checks the connection's first message as today's Coinbase Exchange does: a client that
sends nothing within `within` seconds is dropped ("LATE <connection>"); a subscribe that names
no channel, or whose signature over timestamp + "GET" + "/users/self/verify" (or key or
passphrase) is wrong, is answered with an error message and closed ("REFUSED <connection>
<why>"); a good one is answered with a "subscriptions" message of its channels before the step
goes on (its `expect` counts the messages after the subscribe).
"""

import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import ssl
import sys

import websockets

connections = 0


def log(line):
    print(line, flush=True)


async def receive(ws, number):
    message = await ws.recv()
    shown = message if len(message) <= 4096 else "<%d bytes>" % len(message)
    log("RECV %d %s" % (number, shown))
    return message


def subscribe_problem(message, rule):
    """Why today's exchange would refuse the subscribe `message`; None when it would not."""
    try:
        request = json.loads(message)
    except ValueError:
        return "not JSON"
    if request.get("type") != "subscribe":
        return "not a subscribe"
    channels = request.get("channels") or []
    names = [c if isinstance(c, str) else c.get("name") for c in channels]
    if not names or not all(names):
        return "no channel named"
    if request.get("key") != rule["key"] or request.get("passphrase") != rule["passphrase"]:
        return "wrong key or passphrase"
    text = str(request.get("timestamp", "")) + "GET/users/self/verify"
    digest = hmac.new(base64.b64decode(rule["secret"]), text.encode(), hashlib.sha256).digest()
    if request.get("signature") != base64.b64encode(digest).decode():
        return "invalid signature"
    return None


async def check_subscribe(ws, number, rule):
    """Today's exchange's check of the first message; False when the client was sent away."""
    try:
        message = await asyncio.wait_for(receive(ws, number), rule.get("within", 5))
    except asyncio.TimeoutError:
        log("LATE %d" % number)
        ws.transport.abort()
        return False
    problem = subscribe_problem(message, rule)
    if problem:
        log("REFUSED %d %s" % (number, problem))
        await ws.send(json.dumps({"type": "error", "message": "Failed to subscribe",
                                  "reason": problem}))
        await ws.close(1000, "refused")
        return False
    channels = [c if isinstance(c, dict) else {"name": c} for c in json.loads(message)["channels"]]
    await ws.send(json.dumps({"type": "subscriptions", "channels": channels}))
    return True


async def feed(ws, number, scenario):
    if number > len(scenario):
        await ws.close(1000, "scenario ended")
        return
    step = scenario[number - 1]
    if "subscribe" in step and not await check_subscribe(ws, number, step["subscribe"]):
        return
    for _ in range(step.get("expect", 0)):
        await receive(ws, number)
    for message in step.get("send", []):
        await ws.send(message)
    then = step.get("then", "silent")
    if then == "drop":
        # Close the socket once what was sent has gone out, without a close frame.
        ws.transport.close()
    elif then == "close":
        await ws.close(step.get("code", 1000), "scenario")
    else:
        # Silent, but what the client sends later (a further subscription) is still seen.
        while True:
            await receive(ws, number)


async def serve(ws, scenario):
    global connections
    connections += 1
    number = connections
    path = ws.path
    try:
        if path == "/feed":
            await feed(ws, number, scenario)
        elif path == "/echo":
            while True:
                await ws.send(await receive(ws, number))
        elif path == "/fragments":
            while True:
                await receive(ws, number)
                await ws.send(["one", "-two-", "three"])
        elif path == "/ping":
            while True:
                await receive(ws, number)
                pong = await ws.ping()
                await asyncio.wait_for(pong, 10)
                await ws.send("pong received")
        elif path.startswith("/close/"):
            await receive(ws, number)
            await ws.close(int(path[len("/close/"):]), "bye")
        elif path == "/drop":
            await receive(ws, number)
            ws.transport.abort()
        else:  # /silent and anything else
            await ws.wait_closed()
    except websockets.ConnectionClosed:
        pass


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--scenario")
    args = parser.parse_args()
    scenario = []
    if args.scenario:
        with open(args.scenario) as f:
            scenario = json.load(f)
    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)
    async with websockets.serve(
        lambda ws: serve(ws, scenario),
        "127.0.0.1",
        0,
        ssl=tls,
        max_size=None,
        ping_interval=None,
        compression=None,
    ) as server:
        port = server.sockets[0].getsockname()[1]
        log("PORT %d" % port)
        await asyncio.Future()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
