#!/usr/bin/env python3
# The event stream of the udevadm stand-in.  A real "udevadm monitor" gives
# every event to each monitor that runs, and the service runs two of them
# (its USB reader and its network adapter reader).  The test writes the
# events to one FIFO; if each monitor read that FIFO, each event would
# reach one of them at random.  So each monitor registers a FIFO of its own
# in the folder FIFO.readers before it prints its header, and whichever
# monitor holds the lock FIFO.hub reads the test's FIFO and hands every
# whole line to each registered monitor.  When it ends, another running
# monitor takes the lock over.  As with the real program, a monitor gets
# the events that arrive after it started.
#
#   udev-monitor.py FIFO
import errno
import fcntl
import os
import select
import signal
import sys

HUB_RETRY_SECONDS = 0.1


def register(readers):
    os.makedirs(readers, exist_ok=True)
    mine = os.path.join(readers, str(os.getpid()))
    if os.path.exists(mine):
        os.unlink(mine)
    os.mkfifo(mine, 0o600)
    # Open for reading and writing: it never reports an end.
    return mine, os.open(mine, os.O_RDWR | os.O_NONBLOCK | os.O_CLOEXEC)


def become_hub(hub_lock, fifo):
    try:
        fcntl.flock(hub_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        return None
    return os.open(fifo, os.O_RDWR | os.O_NONBLOCK | os.O_CLOEXEC)


def hand_out(line, readers, mine, out):
    """The line to every registered monitor; this one prints it itself."""
    out.write(line)
    out.flush()
    for name in sorted(os.listdir(readers)):
        path = os.path.join(readers, name)
        if path == mine:
            continue
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError as error:
            # No reader: a monitor that was killed before it could leave.
            if error.errno == errno.ENXIO:
                try:
                    os.unlink(path)
                except OSError:
                    pass
            continue
        try:
            # Blocking from here: a line (under the pipe's atomic size) goes
            # whole, however slowly that monitor is read.
            fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
            os.write(fd, line)
        except OSError:
            pass
        finally:
            os.close(fd)


def main():
    fifo = sys.argv[1]
    readers = fifo + ".readers"
    mine, own = register(readers)

    def leave(signum, frame):
        try:
            os.unlink(mine)
        except OSError:
            pass
        os._exit(0)

    signal.signal(signal.SIGTERM, leave)
    out = sys.stdout.buffer
    out.write(b"monitor will print the received events for:\n"
              b"UDEV - the event which udev sends out after rule processing\n\n")
    out.flush()
    hub_lock = os.open(fifo + ".hub", os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    source = None
    pending = b""
    while True:
        if source is None:
            source = become_hub(hub_lock, fifo)
        watched = [own] + ([source] if source is not None else [])
        ready, _, _ = select.select(watched, [], [], None if source is not None else HUB_RETRY_SECONDS)
        # What an earlier hub handed to this monitor goes out first.
        if own in ready:
            try:
                data = os.read(own, 65536)
            except BlockingIOError:
                data = b""
            out.write(data)
            out.flush()
        if source is not None and source in ready:
            try:
                pending += os.read(source, 65536)
            except BlockingIOError:
                pass
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                hand_out(line + b"\n", readers, mine, out)


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, KeyboardInterrupt):
        os._exit(0)
