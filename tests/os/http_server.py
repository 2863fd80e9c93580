#!/usr/bin/env python3
"""A loopback HTTP server for the socket endpoint's HTTP client tests.

Binds 127.0.0.1 on a free port, prints the port on the first line of its
output, and serves until it is stopped.  GET /seen lists the paths of the
requests that carried a body, so a test can tell where a body went.
"""
import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPLY_LIMIT = 2097152
seen = []


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length else b""
        if data:
            seen.append(self.path)
        return data

    def redirect(self, host, path):
        port = self.server.server_address[1]
        self.reply(307, "", [("Location", "http://%s:%d%s" % (host, port, path))])

    def do_GET(self):
        port = self.server.server_address[1]
        if self.path == "/hello":
            self.reply(200, "hello world")
        elif self.path == "/exact":
            self.reply(200, b"x" * REPLY_LIMIT)
        elif self.path == "/big":
            self.reply(200, b"x" * (REPLY_LIMIT + 1))
        elif self.path == "/away":
            self.reply(302, "", [("Location", "http://127.0.0.1:%d/hello" % port)])
        elif self.path == "/ftp":
            self.reply(302, "", [("Location", "ftp://127.0.0.1:%d/file" % port)])
        elif self.path == "/seen":
            self.reply(200, json.dumps(seen))
        else:
            self.reply(404, "nope")

    def do_POST(self):
        data = self.body()
        if self.path == "/same":
            self.redirect("127.0.0.1", "/echo")
        elif self.path == "/other":
            self.redirect("localhost", "/echo")
        else:
            self.reply(200, json.dumps({
                "method": "POST",
                "path": self.path,
                "type": self.headers.get("Content-Type"),
                "body": data.decode("latin-1"),
            }))

    def do_DELETE(self):
        self.body()
        self.reply(200, json.dumps({"method": "DELETE", "path": self.path,
                                    "accept": self.headers.get("Accept")}))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
