#!/usr/bin/env python3
"""A scanner web API stand-in on 127.0.0.1 with a system-chosen port.

Usage: scannerweb.py --log FILE [--script FILE] [--events FOLDER]

It prints its port on the first line of its output and serves until its
standard input closes.  A scanner record's address is "127.0.0.1:<port>";
the driver reaches it over plain HTTP when the TLS level is 0.

Routes: GET api/config/settings, GET api/scanner/status, POST and DELETE
api/scanner/event, and the long poll GET api/scanner/event?...&Timeout=N&LP.

Answers come from the script file, read again at every request, a JSON
object keyed by "METHOD path" (path without its leading slash and without
the query), each a list of answers taken in order:
    {"GET api/config/settings": [{"status": 429, "times": 2},
                                 {"status": 200, "body": "{...}"}]}
An answer is {"status": N, "body": TEXT, "times": N (default 1), "delay": S}
(held S seconds before it is sent, default 0); the last answer of a list
repeats for ever.  A route without a script answers 200
with DEFAULT_BODIES.  When the script file changes (its time or its
text), its lists start over.

The long poll without a script answer takes the first file (by name) of the
events folder, answers 200 with its text and deletes it; with none it holds
the request up to its Timeout seconds, watching the folder, then answers 408.

Every request is appended to the log file as one JSON line with the members
method, path, query, headers, body and at (the monotonic clock in seconds
when it arrived, comparable with CLOCK_MONOTONIC of other processes).
"""
import argparse
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

DEFAULT_BODIES = {
    'GET api/config/settings': json.dumps({'SystemStatus': {
        'Vid': '0x40', 'Pid': '0x301', 'SerialNum': 'WEB0001', 'HostName': 'webscanner',
        'UserMode': 'MULTI'}}),
    'GET api/scanner/status': json.dumps({'Status': {'SerialNum': 'WEB0001'}}),
    'POST api/scanner/event': '{}',
    'DELETE api/scanner/event': '{}',
}


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.script_stamp = None
        self.taken = {}  # route -> answers taken so far

    def log(self, record):
        with self.lock:
            with open(self.args.log, 'a') as f:
                f.write(json.dumps(record) + '\n')

    def scripted(self, route):
        """The next scripted answer of a route, or None."""
        if not self.args.script or not os.path.exists(self.args.script):
            return None
        with self.lock:
            try:
                with open(self.args.script) as f:
                    text = f.read()
                script = json.loads(text)
                # Two scripts written within one tick of the file clock
                # differ by their text.
                stamp = (os.stat(self.args.script).st_mtime_ns, text)
            except (OSError, ValueError):
                return None
            if stamp != self.script_stamp:
                self.script_stamp = stamp
                self.taken = {}
            answers = script.get(route)
            if not answers:
                return None
            count = self.taken.get(route, 0)
            self.taken[route] = count + 1
            for answer in answers:
                times = int(answer.get('times', 1))
                if count < times:
                    return answer
                count -= times
            return answers[-1]

    def take_event(self):
        folder = self.args.events
        if not folder or not os.path.isdir(folder):
            return None
        with self.lock:
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                try:
                    with open(path) as f:
                        text = f.read()
                    os.unlink(path)
                    return text
                except OSError:
                    continue
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        data = body.encode()
        try:
            self.send_response(status)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            # The client gave up first (its own time-out): nothing to say.
            self.close_connection = True

    def handle_any(self):
        state = self.server.state
        parts = urlsplit(self.path)
        path = parts.path.lstrip('/')
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length).decode(errors='replace') if length else ''
        state.log({'method': self.command, 'path': path, 'query': parts.query,
                   'headers': dict(self.headers.items()), 'body': body,
                   'at': time.monotonic()})
        route = self.command + ' ' + path
        answer = state.scripted(route)
        if answer is not None:
            time.sleep(float(answer.get('delay', 0)))
            self.reply(int(answer.get('status', 200)), answer.get('body', ''))
            return
        if route == 'GET api/scanner/event':
            self.long_poll(parse_qs(parts.query))
            return
        if route in DEFAULT_BODIES:
            self.reply(200, DEFAULT_BODIES[route])
        else:
            self.reply(404, '<html>not found</html>')

    def long_poll(self, query):
        state = self.server.state
        try:
            hold = float(query.get('Timeout', ['0'])[0])
        except ValueError:
            hold = 0.0
        deadline = time.monotonic() + hold
        while True:
            text = state.take_event()
            if text is not None:
                self.reply(200, text)
                return
            if time.monotonic() >= deadline:
                self.reply(408, '')
                return
            time.sleep(0.02)

    do_GET = handle_any
    do_POST = handle_any
    do_DELETE = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--log', required=True)
    parser.add_argument('--script')
    parser.add_argument('--events')
    args = parser.parse_args()
    server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    server.state = State(args)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Serve until the parent closes our standard input (or dies).
    while sys.stdin.read(1):
        pass
    server.shutdown()


if __name__ == '__main__':
    main()
