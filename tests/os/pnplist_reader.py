#!/usr/bin/env python3
"""An independent reader of the shared plug-and-play list file.

Usage: pnplist_reader.py FILE [lock SLOT]
Prints the file length, the header text, the slot geometry and one line per
slot holding data (its number, length up to the first zero byte or the slot
end, and whether a zero byte ends it).  With "lock SLOT" it instead tries to
take that slot's lock byte with fcntl.lockf and prints "locked" or "held".
"""
import fcntl
import os
import re
import sys


def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    header = data[8:4104].split(b"\0", 1)[0].decode("latin-1")
    slot = int(re.search(r"<slotsize>(\d+)</slotsize>", header).group(1))
    lock = int(re.search(r"<locksize>(\d+)</locksize>", header).group(1))
    stride = slot + lock
    if len(sys.argv) > 3 and sys.argv[2] == "lock":
        k = int(sys.argv[3])
        fd = os.open(path, os.O_RDWR)
        try:
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, k * stride)
            print("locked")
        except OSError:
            print("held")
        return
    print("length %d" % len(data))
    print("header %d %s" % (len(header), header))
    print("rest-zero %d" % (data[8 + len(header):min(len(data), stride)].count(0) ==
                            min(len(data), stride) - 8 - len(header)))
    print("geometry %d %d" % (slot, lock))
    count = (len(data) + stride - 1) // stride
    for k in range(1, count):
        body = data[k * stride + lock:(k + 1) * stride]
        if not body or body[0] == 0:
            continue
        end = body.find(b"\0")
        print("slot %d %d %s" % (k, len(body) if end < 0 else end, "unterminated" if end < 0 else "terminated"))


main()
