#!/usr/bin/env python3
# Stand-in for the maker's scanner service: what device access relies on of
# it.  It holds the write lock on byte 0 of its online file for as long as it
# runs, and writes this model's per-model list and events record under the
# byte-0 lock of each file, truncating and writing in place.  SIGHUP writes
# them again (with a new generation number); SIGTERM ends it.
#
#   vsscannerservice --lists FOLDER --name SERVICENAME --model FOLDERNAME
#
# The service name is only carried on the command line, where a process
# search finds it.
import argparse
import fcntl
import os
import signal
import sys
import time


def write_locked(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX, 1, 0)
        os.ftruncate(fd, 0)
        os.write(fd, text.encode())
        fcntl.lockf(fd, fcntl.LOCK_UN, 1, 0)
    finally:
        os.close(fd)


def lists_text(model, generation):
    return ("<devicelist>\n\t<device>\n\t\t<group>models</group>\n\t\t<devicetype>adf</devicetype>\n"
            "\t\t<model><![CDATA[%s]]></model>\n\t\t<folder><![CDATA[%s]]></folder>\n"
            "\t\t<vsscannerservice>true</vsscannerservice>\n\t\t<usb>\n\t\t\t<vid>0x40</vid>\n"
            "\t\t\t<pid>0x%x</pid>\n\t\t\t<serialnumber><![CDATA[%d]]></serialnumber>\n"
            "\t\t\t<speed><![CDATA[0x200]]></speed>\n\t\t</usb>\n"
            "\t</device>\n</devicelist>" % (model, model, 0x100 + generation, 1000 + generation))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lists", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--model", required=True)
    args = parser.parse_args()
    os.makedirs(args.lists, exist_ok=True)

    online = os.open(os.path.join(args.lists, "online"), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
    fcntl.lockf(online, fcntl.LOCK_EX, 1, 0)

    state = {"generation": 0, "stop": False, "rewrite": True}

    def on_hup(signum, frame):
        state["rewrite"] = True

    def on_term(signum, frame):
        state["stop"] = True

    signal.signal(signal.SIGHUP, on_hup)
    signal.signal(signal.SIGTERM, on_term)
    deadline = time.monotonic() + 600
    while not state["stop"] and time.monotonic() < deadline:
        if state["rewrite"]:
            state["rewrite"] = False
            state["generation"] += 1
            write_locked(os.path.join(args.lists, args.model + ".pnp.list"),
                         lists_text(args.model, state["generation"]))
            write_locked(os.path.join(args.lists, args.model + ".events"),
                         "<events generation='%d'/>" % state["generation"])
            # Tells whoever waits that this generation is on disk.
            sys.stdout.write("ready %d\n" % state["generation"])
            sys.stdout.flush()
        time.sleep(0.05)
    os.close(online)
    return 0


if __name__ == "__main__":
    sys.exit(main())
