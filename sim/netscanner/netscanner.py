#!/usr/bin/env python3
"""A network scanner stand-in on 127.0.0.1 with system-chosen ports.

It serves a lock-out and a lock-in pipe, the bulk-in, bulk-out and
interrupt pipes, answers the echo test on every new connection, answers
resourcelock requests with scripted statuses, sends page bytes on bulk-in
and events on the interrupt pipe.  Given the page program (--simpage), it
answers each page request read on bulk-out with the program's answer on
the bulk-in pipe instead of sending a page of its own.  Every frame it receives is checked with
struct (header length 16, version 1, total length covering the header) and
recorded as one line in the record file.  It prints its ports as one JSON
line and runs until its standard input closes.
"""
import argparse
import itertools
import json
import socket
import struct
import subprocess
import sys
import threading

HEADER = struct.Struct('<IHHII')


def frame(data, lockid=0):
    return HEADER.pack(len(data) + 16, 1, 16, 0, lockid) + data


class Partners:
    """The connections of one pipe by their number.

    The driver connects both pipes of a pair in every lock exchange
    (lock-out and lock-in; bulk-out and bulk-in with the data pipes) and
    runs one exchange at a time, so the n-th connection of one pipe belongs
    with the n-th of its partner.  A connection is numbered by its listener
    as it accepts it, since a listener's queue keeps the order in which the
    connections were made; the order in which their threads first run is
    the loaded machine's to choose, and says nothing.
    """

    def __init__(self):
        self.conns = {}
        self.added = threading.Condition()

    def add(self, number, conn):
        with self.added:
            self.conns[number] = conn
            self.added.notify_all()

    def get(self, number):
        # The partner is on its way: the driver made its connection before
        # it sent what is answered on it.
        with self.added:
            self.added.wait_for(lambda: number in self.conns)
            return self.conns[number]


class Scanner:
    def __init__(self, args):
        self.args = args
        self.replies = [r for r in args.replies.split(',') if r]
        self.lockid = 4242
        self.lockins = Partners()  # where lock replies go
        self.bulkins = Partners()  # where page answers go
        self.record_lock = threading.Lock()
        self.bad = False

    def record(self, line):
        with self.record_lock:
            with open(self.args.record, 'a') as f:
                f.write(line + '\n')

    def echo(self, conn):
        token = b''
        while not token.endswith(b'\0'):
            b = conn.recv(1)
            if not b:
                return False
            token += b
        conn.sendall(token)
        return True

    def read_frame(self, conn, pipe):
        head = b''
        while len(head) < 16:
            b = conn.recv(16 - len(head))
            if not b:
                return None
            head += b
        total, version, hlen, reserved, lockid = HEADER.unpack(head)
        ok = hlen == 16 and version == 1 and total >= 16 and reserved == 0
        data = b''
        while ok and len(data) < total - 16:
            b = conn.recv(total - 16 - len(data))
            if not b:
                return None
            data += b
        self.record('%s total=%d version=%d hlen=%d lockid=%d ok=%d data=%s' %
                    (pipe, total, version, hlen, lockid, ok, data.decode('latin-1').replace('\n', ' ')))
        return data if ok else None

    def reply_for(self, data):
        text = data.decode('latin-1')
        if '<resourceunlock>' in text:
            return '<reply><status>success</status></reply>'
        status = self.replies.pop(0) if self.replies else 'success'
        body = '<status>%s</status>' % status.split(':')[0]
        if status.startswith('waking'):
            _, count, limit = status.split(':')
            body += '<wakingcount>%s</wakingcount><wakingmax>%s</wakingmax>' % (count, limit)
        if self.args.vid:
            body += '<vid>%s</vid><pid>%s</pid>' % (self.args.vid, self.args.pid)
        if status == 'success':
            body += '<lockid>%d</lockid>' % self.lockid
            if 'getinquiry' in text:
                order = ''.join('<%s>%d</%s>' % (n, self.ports[n], n) for n in self.args.order.split(','))
                body += '<reportinquiry>%s<readtimeout>%d</readtimeout></reportinquiry>' % (order, 3)
        return '<reply>%s</reply>' % body

    def serve(self, name, conn, number):
        # A partner is added only after its echo, so that nothing is sent on
        # it before the echo has come back.
        if not self.args.no_echo and not self.echo(conn):
            return
        if name == 'lockin':
            self.lockins.add(number, conn)
            conn.recv(1)  # held open until the driver closes it
            return
        if name == 'lockout':
            while True:
                data = self.read_frame(conn, name)
                if data is None:
                    return
                if self.args.silent:
                    continue
                try:
                    self.lockins.get(number).sendall(frame(self.reply_for(data).encode(), self.lockid))
                except OSError:
                    pass
        if name == 'bulkin' and self.args.simpage:
            self.bulkins.add(number, conn)
            conn.recv(1)  # held open until the driver closes it
            return
        if name == 'bulkout' and self.args.simpage:
            while True:
                data = self.read_frame(conn, name)
                if data is None:
                    return
                if data.startswith(b'simpage '):
                    self.answer_page(data, number)
            return
        if name == 'bulkin':
            page = bytes(i & 0xFF for i in range(min(self.args.frame, max(self.args.page, 1))))
            frames = [frame(page[:min(self.args.frame, self.args.page - at)], self.lockid)
                      for at in range(0, self.args.page, self.args.frame)]
            try:
                while True:
                    for f in frames:
                        conn.sendall(f)
                    if not self.args.loop:
                        break
            except OSError:
                return
            conn.recv(1)
            return
        if name == 'bulkout':
            while self.read_frame(conn, name) is not None:
                pass
            return
        if name == 'interrupt':
            for event in self.args.events.split(','):
                if event:
                    conn.sendall(frame(bytes.fromhex(event), self.lockid))
            conn.recv(1)

    def answer_page(self, request, number):
        # The page program is started with an argument vector, never a shell.
        text = request.split(b'\0')[0].decode('latin-1')
        answer = subprocess.run([self.args.simpage, text], stdout=subprocess.PIPE, check=False).stdout
        bulkin = self.bulkins.get(number)
        try:
            for at in range(0, len(answer), self.args.frame):
                bulkin.sendall(frame(answer[at:at + self.args.frame], self.lockid))
        except OSError:
            pass

    def listen(self, name):
        server = socket.socket()
        server.bind(('127.0.0.1', 0))
        server.listen(8)

        def loop():
            for number in itertools.count():
                conn, _ = server.accept()
                threading.Thread(target=self.serve, args=(name, conn, number), daemon=True).start()
        threading.Thread(target=loop, daemon=True).start()
        return server.getsockname()[1]


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--record', required=True)
    p.add_argument('--replies', default='success')
    p.add_argument('--order', default='bulkout,bulkin,interrupt')
    p.add_argument('--page', type=int, default=0)
    p.add_argument('--frame', type=int, default=65536)
    p.add_argument('--events', default='')
    p.add_argument('--vid', default='')
    p.add_argument('--pid', default='')
    p.add_argument('--no-echo', action='store_true')
    p.add_argument('--silent', action='store_true')
    p.add_argument('--loop', action='store_true', help='send the page again and again')
    p.add_argument('--simpage', default='', help='the program that answers page requests')
    args = p.parse_args()
    scanner = Scanner(args)
    scanner.ports = {n: scanner.listen(n) for n in ('lockout', 'lockin', 'bulkin', 'bulkout', 'interrupt')}
    print(json.dumps(scanner.ports), flush=True)
    sys.stdin.read()


if __name__ == '__main__':
    main()
