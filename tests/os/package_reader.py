#!/usr/bin/env python3
"""An independent reader of VSQPKG01 packages, written from the format alone.

Prints the header fields on the first line, then one line per entry: its
type, name, stored length and, for files, the decoded content in hex, the
fields separated by tabs.
"""
import struct
import sys


def unpack_bits(data, limit):
    out = bytearray()
    i = 0
    while i + 1 < len(data):
        control = data[i]
        i += 1
        if control == 0:
            continue
        if control < 128:
            out += data[i:i + control]
            i += control
        else:
            out += bytes([data[i]]) * (control - 128)
            i += 1
        if len(out) > limit:
            raise ValueError("run-length data longer than its block")
    return bytes(out)


def unmove_to_front(data):
    table = list(range(256))
    out = bytearray()
    for position in data:
        value = table.pop(position)
        table.insert(0, value)
        out.append(value)
    return bytes(out)


def untransform(last, index):
    n = len(last)
    if n == 0:
        return b""
    start = [0] * 256
    total = 0
    for value in range(256):
        count = last.count(value)
        start[value] = total
        total += count
    following = [0] * (n + 1)
    for j, value in enumerate(last):
        following[start[value]] = j
        start[value] += 1
    out = bytearray(n)
    j = following[index]
    for i in range(n):
        out[i] = last[j]
        j = following[j]
    return bytes(out)


def decompress_stream(stream):
    if stream[:8] != b"VSQCMP01":
        raise ValueError("not a VSQCMP01 stream")
    header_size, block_header_size, original = struct.unpack_from("<IIQ", stream, 8)
    out = bytearray()
    pos = header_size
    while pos < len(stream):
        method, index, length, packed = struct.unpack_from("<IIII", stream, pos)
        data = stream[pos + block_header_size:pos + block_header_size + packed]
        if method == 0:
            out += data
        elif method == 3:
            out += unpack_bits(data, length)
        elif method == 2:
            out += untransform(unmove_to_front(unpack_bits(data, length)), index)
        else:
            raise ValueError("unknown method %d" % method)
        pos += block_header_size + packed
    if len(out) != original:
        raise ValueError("stream length %d != %d" % (len(out), original))
    return bytes(out)


def read_split(data):
    if data[:8] != b"VSQSPL01":
        raise ValueError("not a VSQSPL01 stream")
    header_size, field_size, original, piece_size = struct.unpack_from("<IIQI", data, 8)
    pos = header_size
    if original < 2:
        (size,) = struct.unpack_from("<I", data, pos)
        return data[pos + 4:pos + 4 + size]
    out = bytearray()
    while len(out) < original:
        (length,) = struct.unpack_from("<I", data, pos)
        pos += field_size
        out += decompress_stream(data[pos:pos + length])
        pos += length
    return bytes(out)


def read_package(path):
    with open(path, "rb") as f:
        data = f.read()
    tag, header_size, entry_size, total = struct.unpack_from("<8sIIQ", data, 0)
    result = {"tag": tag.decode(), "header": header_size, "entry": entry_size, "total": total, "entries": []}
    pos = header_size
    while pos < len(data):
        size, name, kind, access = struct.unpack_from("<Q256sII", data, pos)
        times = struct.unpack_from("<16H", data, pos + 272)
        name = name.split(b"\0", 1)[0].decode()
        entry = {"name": name, "type": kind, "access": access, "size": size, "modified": list(times[8:])}
        body = data[pos + entry_size:pos + entry_size + size]
        if kind == 2:
            entry["content"] = read_split(body).hex() if size else ""
        result["entries"].append(entry)
        pos += entry_size + size
    return result


if __name__ == "__main__":
    package = read_package(sys.argv[1])
    print("%s\t%d\t%d\t%d" % (package["tag"], package["header"], package["entry"], package["total"]))
    for entry in package["entries"]:
        print("%d\t%s\t%d\t%s" % (entry["type"], entry["name"], entry["size"], entry.get("content", "")))
