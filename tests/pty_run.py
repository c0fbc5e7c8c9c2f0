#!/usr/bin/env python3
"""Runs a command on a new pseudo-terminal (its controlling terminal) and
records every byte it writes there.

    pty_run.py [--keys TEXT] OUTFILE COMMAND [ARG...]

TEXT is typed into the terminal, one character every 0.3 seconds, once the
command has written something.  Exits with the command's exit code, or 128 +
the signal number when a signal ended it."""
import os
import pty
import select
import sys
import time


def main():
    args = sys.argv[1:]
    keys = b""
    if args[:1] == ["--keys"]:
        keys = args[1].encode()
        args = args[2:]
    outfile, command = args[0], args[1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    received = bytearray()
    next_key = None
    while True:
        timeout = 0.1 if keys else None
        ready, _, _ = select.select([fd], [], [], timeout)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
            if next_key is None:
                next_key = time.monotonic() + 0.3
        if keys and next_key is not None and time.monotonic() >= next_key:
            os.write(fd, keys[:1])
            keys = keys[1:]
            next_key = time.monotonic() + 0.3
    _, status = os.waitpid(pid, 0)
    with open(outfile, "wb") as f:
        f.write(received)
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
