#!/usr/bin/env python3
"""Reads a profile package on its own terms and prints what it holds.

The package is the 16-character cookie, the bodies of its files back to
back, and a footer: the XML root "packagelist", ended by a line feed and a
NUL byte, that lists every item with its type, offset, size and path.  The
reader checks that the file bodies follow each other from offset 16 without
a gap and end where the footer starts, and prints one line per item:
"cookie <text>", "directory <path>" or "file <path> <bytes> <sha256>".
Any fault is printed to standard error with exit status 1.
"""
import hashlib
import sys
import xml.etree.ElementTree as ElementTree


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    start = data.rfind(b"<packagelist>")
    if start < 0:
        fail("no footer")
    footer = data[start:]
    if not footer.endswith(b"</packagelist>\n\0"):
        fail("footer does not end in its end tag, a line feed and a NUL byte")
    root = ElementTree.fromstring(footer[:-2].decode("utf-8"))
    lines = ["cookie " + data[:16].decode("latin-1")]
    expected = 16
    for item in root:
        if item.tag != "packageitem":
            fail("unexpected element " + item.tag)
        kind = item.findtext("type")
        if kind == "cookie":
            if item.findtext("offset") != "0" or item.findtext("bytes") != "16":
                fail("cookie item is not offset 0, 16 bytes")
            continue
        name = item.findtext("path")
        if not name or name.startswith("/") or ".." in name.split("/"):
            fail("bad path %r" % name)
        if kind == "directory":
            lines.append("directory " + name)
        elif kind == "file":
            offset = int(item.findtext("offset"))
            size = int(item.findtext("bytes"))
            if offset != expected:
                fail("body of %s at %d, expected at %d" % (name, offset, expected))
            expected += size
            body = data[offset:offset + size]
            lines.append("file %s %d %s" % (name, size, hashlib.sha256(body).hexdigest()))
        else:
            fail("unknown type %r" % kind)
    if expected != start:
        fail("bodies end at %d, footer starts at %d" % (expected, start))
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
