"""A proxy for tests that stands between a client and a server on 127.0.0.1. It takes TLS
connections from the client (with the certificate given) and passes what they carry, in the
clear, to the server. In mode

  - pass:  it only passes (a server whose certificate names another host),
  - fetch: it drops both sides at once when the server has sent half of the first literal of a
           FETCH response ("* N FETCH (... {SIZE}" and SIZE bytes),
  - data:  it drops both sides when the client has sent the first 100 bytes of what follows
           its DATA command,
  - no-keywords: it passes all, but takes "\\*" out of the server's PERMANENTFLAGS, as a
           server does that keeps no keywords of a client's own.

  python3 fault_proxy.py --mode pass|fetch|data|no-keywords --listen-port N --server-port N --cert PEM
                         --key KEY --log FILE
"""

import argparse
import asyncio
import re
import ssl
import sys

LITERAL = re.compile(rb"\* \d+ FETCH \([^\r\n]*\{(\d+)\}\r\n")
# The "\\*" of a PERMANENTFLAGS list, and the space before it. A SELECT's answer is small and
# comes in one piece, so a chunk holds the whole line.
ANY_KEYWORD = re.compile(rb"(\[PERMANENTFLAGS \([^)\r\n]*?) ?\\\*")


class Cut(Exception):
    pass


class Watch:
    """What has passed one way, and where the cut falls in it."""

    def __init__(self, mode):
        self.mode = mode
        self.seen = b""
        self.cut_at = None

    def allowed(self, chunk):
        """The part of `chunk` that may pass, and whether the cut comes after it."""
        start = len(self.seen)
        self.seen += chunk
        if self.cut_at is None:
            if self.mode == "fetch":
                found = LITERAL.search(self.seen)
                if found:
                    self.cut_at = found.end() + int(found.group(1)) // 2
            else:
                found = re.search(rb"(?:^|\r\n)DATA\r\n", self.seen, re.IGNORECASE)
                if found:
                    # What follows DATA comes after the server's 354; the cut falls within the
                    # message's first 200 bytes.
                    self.cut_at = found.end() + 100
        if self.cut_at is None or self.cut_at >= len(self.seen):
            return chunk, False
        return chunk[: max(0, self.cut_at - start)], True


class NoKeywords:
    """Takes the "\\*" out of every PERMANENTFLAGS list that passes; never cuts."""

    cut_at = None

    def allowed(self, chunk):
        return ANY_KEYWORD.sub(rb"\1", chunk), False


async def pump(reader, writer, watch, log, direction):
    while True:
        chunk = await reader.read(65536)
        if not chunk:
            raise Cut(direction + " closed")
        if watch is None:
            writer.write(chunk)
            await writer.drain()
            continue
        passed, cut = watch.allowed(chunk)
        writer.write(passed)
        await writer.drain()
        if cut:
            log.write("cut %s after %d bytes\n" % (direction, watch.cut_at))
            log.flush()
            raise Cut("cut")


async def relay(client_reader, client_writer, args, log):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", args.server_port)
    except OSError as error:
        log.write("no server: %s\n" % error)
        client_writer.close()
        return
    downstream = Watch("fetch") if args.mode == "fetch" else None
    if args.mode == "no-keywords":
        downstream = NoKeywords()
    upstream = Watch("data") if args.mode == "data" else None
    tasks = [
        asyncio.ensure_future(pump(server_reader, client_writer, downstream, log, "to client")),
        asyncio.ensure_future(pump(client_reader, server_writer, upstream, log, "to server")),
    ]
    await asyncio.wait(tasks, return_when=asyncio.FIRST_EXCEPTION)
    for task in tasks:
        task.cancel()
    for writer in (client_writer, server_writer):
        # An abortive close, as a dropped line looks to both ends.
        transport = writer.transport
        transport.abort()


async def serve(args):
    log = open(args.log, "a", encoding="utf-8")
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    await asyncio.start_server(lambda r, w: relay(r, w, args, log), "127.0.0.1",
                               args.listen_port, ssl=context)
    log.write("listening\n")
    log.flush()
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=("pass", "fetch", "data", "no-keywords"), required=True)
    parser.add_argument("--listen-port", type=int, required=True)
    parser.add_argument("--server-port", type=int, required=True)
    for name in ("--cert", "--key", "--log"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
