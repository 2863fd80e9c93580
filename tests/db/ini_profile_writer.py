#!/usr/bin/env python3
"""Writes a legacy INI profile with Python's configparser.

Usage: ini_profile_writer.py <path> <json> [<path> <json>...], where each
JSON text is a list of [section, entries]: a dictionary of keys and values
(the Header section), or a list of values, written under the keys 0, 1,
2... in their order.
"""
import configparser
import json
import sys


def main(path, description):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    for section, entries in json.loads(description):
        parser.add_section(section)
        items = entries.items() if isinstance(entries, dict) else enumerate(entries)
        for key, value in items:
            parser.set(section, str(key), value)
    with open(path, "w") as out:
        parser.write(out, space_around_delimiters=False)


if __name__ == "__main__":
    for i in range(1, len(sys.argv) - 1, 2):
        main(sys.argv[i], sys.argv[i + 1])
