#!/usr/bin/env python3
"""Runs a command on a new pseudo-terminal (its controlling terminal),
records every byte it writes there, can type keys or interrupt it once a
file appears, and tells afterwards whether the terminal's mode was given
back.  The one terminal runner of the end-to-end tests.

    pty_run.py [--when GLOB] [--signal N | --hangup | --type TEXT]
               [--keys TEXT] OUTFILE COMMAND [ARG...]

--when GLOB waits until a file matching GLOB exists, or the command holds an
unnamed file (O_TMPFILE) open in GLOB's directory (checked every 10 ms)
before acting; without it the action comes once the command has written
something.  --signal N sends signal N to the command; --hangup closes the
terminal's master side (the terminal disappears; the kernel sends SIGHUP);
--type TEXT types TEXT into the terminal (for example a Ctrl-C).  --keys
TEXT is typed one character every 0.3 seconds once the command has written
something (to answer message boxes).

Writes OUTFILE (the bytes) and OUTFILE.mode: "restored" when the terminal's
mode at the end equals the mode before the command started, else "changed"
(or "gone" after --hangup).  Exits with the command's exit code, or 128 + the
signal number when a signal ended it; 124 when the command was still running
after 120 seconds (it is then killed)."""
import fcntl
import glob
import os
import select
import signal
import sys
import termios
import time



def started(when, pid):
    """True when a file matches the glob `when`, or process `pid` holds an
    unnamed file open in its directory (a new list not yet named)."""
    if glob.glob(when):
        return True
    directory = os.path.realpath(os.path.dirname(when)) + "/#"
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith(directory):
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False

def main():
    args = sys.argv[1:]
    when = None
    action = None
    keys = b""
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--when":
            when = args.pop(0)
        elif option == "--signal":
            action = ("signal", int(args.pop(0)))
        elif option == "--hangup":
            action = ("hangup", None)
        elif option == "--type":
            action = ("type", args.pop(0).encode())
        elif option == "--keys":
            keys = args.pop(0).encode()
    outfile, command = args[0], args[1:]

    master, slave = os.openpty()
    mode_before = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.close(slave)
        os.execvp(command[0], command)
    os.close(slave)

    received = bytearray()
    next_key = None
    acted = action is None
    deadline = time.monotonic() + 120
    status = None
    while status is None:
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            sys.exit(124)
        if master is not None:
            ready, _, _ = select.select([master], [], [], 0.01)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    chunk = b""
                if chunk:
                    received += chunk
                    if next_key is None:
                        next_key = time.monotonic() + 0.3
        else:
            time.sleep(0.01)
        if not acted and (started(when, pid) if when else received):
            acted = True
            kind, value = action
            if kind == "signal":
                os.kill(pid, value)
            elif kind == "type":
                os.write(master, value)
            else:
                os.close(master)
                master = None
        if keys and master is not None and next_key is not None and time.monotonic() >= next_key:
            os.write(master, keys[:1])
            keys = keys[1:]
            next_key = time.monotonic() + 0.3
        done, raw_status = os.waitpid(pid, os.WNOHANG)
        if done:
            status = raw_status

    mode = "gone"
    if master is not None:
        # Whatever the command wrote last.
        while True:
            ready, _, _ = select.select([master], [], [], 0.05)
            if not ready:
                break
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
        mode = "restored" if termios.tcgetattr(master) == mode_before else "changed"
    with open(outfile, "wb") as f:
        f.write(received)
    with open(outfile + ".mode", "w") as f:
        f.write(mode + "\n")
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
