#!/usr/bin/env python3
"""Serves one file on 127.0.0.1 over HTTP/1.1 with byte ranges, for the resume benchmark.

usage: range_server.py FILE [--drop-every BYTES]

Prints the port it listens on. With --drop-every, every connection is closed after that many
bytes of its body, as a flaky network would; the client must ask again for the rest.
"""
import argparse
import os
import re
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--drop-every", type=int, default=0)
    args = parser.parse_args()
    path = args.file
    size = os.path.getsize(path)
    etag = '"%x-%x"' % (size, int(os.path.getmtime(path)))

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def do_GET(self):
            first, last, status = 0, size - 1, 200
            match = re.fullmatch(r"bytes=(\d*)-(\d*)", self.headers.get("Range", ""))
            if match and (match.group(1) or match.group(2)):
                if match.group(1):
                    first = int(match.group(1))
                    last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
                else:
                    first, last = max(0, size - int(match.group(2))), size - 1
                status = 206
                if first > last:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    return
            length = last - first + 1
            self.send_response(status)
            self.send_header("Content-Length", str(length))
            self.send_header("Accept-Ranges", "bytes")
            self.send_header("ETag", etag)
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.send_header("Connection", "close")
            self.end_headers()
            budget = length if args.drop_every <= 0 else min(length, args.drop_every)
            offset = first
            with open(path, "rb") as f:
                while budget > 0:
                    try:
                        sent = os.sendfile(self.connection.fileno(), f.fileno(), offset, min(budget, 1 << 22))
                    except OSError:
                        break
                    if sent == 0:
                        break
                    offset += sent
                    budget -= sent
            self.close_connection = True

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
