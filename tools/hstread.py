#!/usr/bin/env python3
"""Reads a scan history file (.hst) and prints what it holds as JSON.

    hstread.py FILE

Written from the file format alone, apart from the driver's own reader, so
that each can be checked against the other.  A file that is not a sound
history (an item running past the end, a bad table) ends with status 1 and
a message on standard error.
"""
import json
import re
import struct
import sys

CAMERA_SUFFIXES = ['fb00', 'rb00', 'fc00', 'rc00']
CAMERA_BITS = [0x10, 0x20, 0x40, 0x80]


class BadHistory(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def take(self, count):
        if count > self.left():
            raise BadHistory('item runs past the end at offset %d' % self.at)
        value = self.data[self.at:self.at + count]
        self.at += count
        return value

    def number(self, width):
        return int.from_bytes(self.take(width), 'little')

    def text_item(self):
        return self.take(self.number(4))


def field(raw):
    return raw.split(b'\0', 1)[0].decode('latin-1')


def time_text(values):
    year, month, day, hour, minute, second = values
    return '%04d/%02d/%02d %02d:%02d:%02d' % (1900 + year, month, day, hour, minute, second)


def pairs(text, outer, name):
    """The <i><i>a</i><NAME>b</NAME></i> items of a table text."""
    text = text.decode('latin-1')
    if not (text.startswith('<%s>' % outer) and text.endswith('</%s>' % outer)):
        raise BadHistory('bad %s table' % outer)
    return re.findall(r'<i><i>([^<]*)</i><%s>([^<]*)</%s></i>' % (name, name), text)


def read_value(cursor, attribute):
    kind = attribute & 3
    if kind == 2:
        return cursor.number(1)
    if kind == 3:
        rest = cursor.data[cursor.at:]
        end = rest.find(b'\0')
        if end < 0:
            raise BadHistory('string without its end in a snapshot')
        cursor.take(end + 1)
        return rest[:end].decode('utf-8', 'replace')
    return cursor.number(1 if attribute & 0x08 else 4)


def read_snapshot(raw, attributes):
    cursor = Cursor(raw)
    flags = cursor.number(1)
    snapshot = {'flags': flags, 'sorter': None, 'values': {}}
    if flags & 2:
        snapshot['sorter'] = cursor.take(cursor.number(2)).hex()
    shared_sides = bool(flags & 1)
    values = snapshot['values']
    while cursor.left():
        ident = cursor.number(1)
        if ident == 0xFF:
            ident = 255 + cursor.number(1)
        attribute = attributes.get(ident, 0)
        bins = attribute & 0xF0
        if not bins:
            values[str(ident)] = read_value(cursor, attribute)
            continue
        if bins == 0xF0 and attribute & 3 == 2 and cursor.left() and cursor.data[cursor.at] & 0x80:
            value = cursor.number(1) & 0x7F
            for suffix in CAMERA_SUFFIXES:
                values['%d.%s' % (ident, suffix)] = value
            continue
        for index, bit in enumerate(CAMERA_BITS):
            rear = index in (1, 3)
            if not bins & bit or (rear and shared_sides):
                continue
            values['%d.%s' % (ident, CAMERA_SUFFIXES[index])] = read_value(cursor, attribute)
            if shared_sides and bins & CAMERA_BITS[index + 1]:
                values['%d.%s' % (ident, CAMERA_SUFFIXES[index + 1])] = values['%d.%s' % (ident, CAMERA_SUFFIXES[index])]
    return snapshot


def read_history(data):
    cursor = Cursor(data)
    history = {'headers': [], 'records': []}
    attributes, statuses = {}, {}
    last_snapshot = None
    record = None

    def header():
        if not history['headers']:
            history['headers'].append({})
        return history['headers'][-1]

    while cursor.left():
        tag = chr(cursor.number(1))
        if tag == '0':
            history['serialnumber'] = field(cursor.take(32))
        elif tag == '1':
            history['model'] = field(cursor.take(32))
        elif tag == '2':
            history['lastsnapshot'] = list(struct.unpack('<II', cursor.take(8)))
        elif tag == '3':
            table = cursor.take(192)
            history['applications'] = [field(table[i * 32:(i + 1) * 32]) for i in range(6)]
        elif tag == '4':
            history['lastversion'] = cursor.number(4)
        elif tag == 'a':
            history['headers'].append({'version': cursor.number(2)})
        elif tag == 'b':
            header()['driverversion'] = cursor.number(4)
        elif tag == 'c':
            header()['lexiconsize'] = len(cursor.text_item())
        elif tag == 'd':
            attributes = {}
            previous, wrap = 0, 0
            for i, m in pairs(cursor.text_item(), 'db', 'm'):
                # Ids rise: one smaller than the one before has wrapped past 255.
                if int(i) < previous and not wrap:
                    wrap = 256
                previous = int(i)
                attributes[int(i) + wrap] = int(m)
            header()['attributes'] = {str(k): v for k, v in attributes.items()}
        elif tag == 'e':
            statuses = {int(i): t for i, t in pairs(cursor.text_item(), 'edevsts', 't')}
            header()['statuses'] = len(statuses)
        elif 'A' <= tag <= 'F':
            stored = ord(tag) - ord('A') + 1
            start = list(cursor.take(6))
            end = start[:6 - stored] + list(cursor.take(stored))
            record = {'tag': tag, 'start': time_text(start), 'end': time_text(end)}
            history['records'].append(record)
        elif tag not in 'GHIJKLMNOPQRSTUVWXYZz':
            # An item this reader does not know: a length and its bytes.
            cursor.text_item()
        elif record is None:
            raise BadHistory('record item %r before any time item' % tag)
        elif tag == 'G':
            rest = cursor.data[cursor.at:]
            end = rest.find(b'\0')
            if end < 0:
                raise BadHistory('application name without its end')
            record['application'] = cursor.take(end + 1)[:-1].decode('latin-1')
        elif 'H' <= tag <= 'M':
            if 'applications' not in history:
                raise BadHistory('application slot without a table')
            record['application'] = history['applications'][ord(tag) - ord('H')]
            record['slot'] = ord(tag) - ord('H')
        elif tag in 'NOPQRSTUV':
            family, width = divmod(ord(tag) - ord('N'), 3)
            name = ['images', 'sheets', 'multifeeds'][family]
            record[name] = cursor.number([1, 2, 4][width])
            record[name + 'width'] = [1, 2, 4][width]
        elif tag == 'W':
            value = cursor.number(1)
            record['status'] = statuses.get(value, str(value))
        elif tag in 'XYZ':
            raw = cursor.take(cursor.number([1, 2, 4][ord(tag) - ord('X')]))
            last_snapshot = raw
            record['snapshotoffset'] = cursor.at - len(raw)
            record['snapshot'] = read_snapshot(raw, attributes)
        elif tag == 'z':
            if last_snapshot is None:
                raise BadHistory("'z' with no snapshot before it")
            record['same'] = True
            record['snapshot'] = read_snapshot(last_snapshot, attributes)
    return history


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: hstread.py FILE\n')
        return 2
    with open(sys.argv[1], 'rb') as handle:
        data = handle.read()
    try:
        history = read_history(data)
    except BadHistory as fault:
        sys.stderr.write('bad history file: %s\n' % fault)
        return 1
    json.dump(history, sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
