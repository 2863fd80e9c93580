#!/usr/bin/env python3
"""A DNS server stand-in for the resolver's tests, on UDP.

Every question for NAME is answered with a CNAME record to "target.NAME's
domain" followed by an A record of that target with the ADDRESS given, so
a client must pass over the CNAME to find the address.  Other names get
NXDOMAIN.  Prints "ready" once it listens; ends on SIGTERM.

    dns-stub.py HOST PORT NAME ADDRESS
"""
import socket
import struct
import sys


def encode_name(name):
    out = b""
    for label in name.rstrip(".").split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def read_question(message):
    at, labels = 12, []
    while message[at]:
        length = message[at]
        labels.append(message[at + 1:at + 1 + length].decode(errors="replace"))
        at += 1 + length
    qtype, qclass = struct.unpack("!HH", message[at + 1:at + 5])
    return ".".join(labels), qtype, qclass, message[12:at + 5]


def answer(message, name, address):
    ident = message[:2]
    asked, _qtype, _qclass, question = read_question(message)
    if asked.lower() != name.lower():
        return ident + struct.pack("!HHHHH", 0x8183, 1, 0, 0, 0) + question
    target = "target." + name.split(".", 1)[-1]
    cname = struct.pack("!HHHIH", 0xC00C, 5, 1, 60, len(encode_name(target))) + encode_name(target)
    a_rr = encode_name(target) + struct.pack("!HHIH", 1, 1, 60, 4) + socket.inet_aton(address)
    return ident + struct.pack("!HHHHH", 0x8180, 1, 2, 0, 0) + question + cname + a_rr


def main():
    host, port, name, address = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((host, port))
    print("ready", flush=True)
    while True:
        message, peer = server.recvfrom(4096)
        if len(message) < 17:
            continue
        server.sendto(answer(message, name, address), peer)


if __name__ == "__main__":
    main()
