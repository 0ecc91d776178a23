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
"""

import argparse
import asyncio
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


async def feed(ws, number, scenario):
    if number > len(scenario):
        await ws.close(1000, "scenario ended")
        return
    step = scenario[number - 1]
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
