#!/usr/bin/env python3
"""The fault-injection sweep of tests/faults_sweep_test.sh: whole runs of
zelt under strace, each with one system call failing.

    faults_sweep.py ZELT SRC SCRATCH [--shim NO_LINK_SHIM] [--only NAME]

For every scenario (a plain week, /K, a zipped nodediff, a zipped full list,
a catch-up of three weeks, /R, a file system without hard links) a clean run
traces every system call zelt makes.  Then, for each kind of call that
touches files (openat, read, write, fsync, linkat, unlink, getdents64,
close, newfstatat ... as the run uses them), the n-th call of that kind after
main begins fails once with each error that fits it (EIO, ENOSPC, EACCES,
EINTR), for every n the clean run made (evenly sampled beyond a cap), and
the run must end honestly:

  - it ends with one of zelt's exit codes (no crash, no signal);
  - every file that was there before and is still there is unchanged, and
    every file left is one the clean run leaves (no temporary, no partial
    list) with the clean run's bytes: a list's name holds the right list or
    nothing;
  - exit 0 only with the newest list in place, and exit 0 with nothing on
    standard error only with exactly the clean run's files (and report);
  - a run that does not end with 0 says why on standard error (unless the
    failed call was the write of that very line);
  - an interrupted call (EINTR) changes nothing: exit 0, nothing on standard
    error, the clean run's files and report;
  - an input is erased only once the newest list's name is durable: a
    successful fsync of a directory came after that list was named.

And SIGKILL at each such call: the files left are as above (no temporary
where the new list is an unnamed file, no partial list, inputs unchanged),
and the next run (without strace) ends with 0, the newest list in place and
no temporary left.

Prints one "ok"/"FAIL" line per check group and exits 1 when any failed.
"""

import argparse
import binascii
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The kinds of call that touch files, and the errors each is given.
ERRORS = {
    "open": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "openat": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "read": ["EIO", "EINTR"],
    "pread64": ["EIO", "EINTR"],
    "write": ["EIO", "ENOSPC", "EINTR"],
    "fsync": ["EIO", "ENOSPC", "EINTR"],
    "link": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "linkat": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "rename": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "renameat": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "renameat2": ["EACCES", "EIO", "ENOSPC", "EINTR"],
    "unlink": ["EACCES", "EIO", "EINTR"],
    "unlinkat": ["EACCES", "EIO", "EINTR"],
    "getdents64": ["EIO", "EINTR"],
    "close": ["EIO", "EINTR"],
    "fstat": ["EACCES", "EIO", "EINTR"],
    "newfstatat": ["EACCES", "EIO", "EINTR"],
    "stat": ["EACCES", "EIO", "EINTR"],
    "lstat": ["EACCES", "EIO", "EINTR"],
    "statx": ["EACCES", "EIO", "EINTR"],
}
# Calls traced in every run, for the order of naming, syncing and erasing.
ORDER_CALLS = ["open", "openat", "close", "fsync", "link", "linkat", "rename", "renameat",
               "renameat2", "unlink", "unlinkat", "write"]
# At most this many of the calls of one kind are made to fail (evenly spread,
# the first and the last among them).
CAP = 128
EXIT_CODES = set(range(0, 9))
LINE = re.compile(r"^(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")


def crc_header(text, body):
    return text.encode() + b" : %05d\r\n" % binascii.crc_hqx(body, 0)


def list_with(header_text, body_lines):
    body = b"".join(line + b"\r\n" for line in body_lines)
    return crc_header(header_text, body) + body + b"\x1a"


def lines_of(data):
    data = data.split(b"\x1a")[0].replace(b"\r", b"")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def zip_of(member, data):
    from io import BytesIO
    buffer = BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo(member, date_time=(2026, 12, 18, 6, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
    return buffer.getvalue()


def nodediff(src, old, new):
    """The nodediff from list bytes `old` to `new`, made by the project's
    nodediff maker."""
    sys.path.insert(0, os.path.join(src, "tools"))
    import make_nodediff  # noqa: E402
    return make_nodediff.make_diff(lines_of(old), lines_of(new))


def scenarios(src, shim):
    example = os.path.join(src, "examples")
    list_345 = open(os.path.join(example, "NODELIST.345"), "rb").read()
    diff_352 = open(os.path.join(example, "NODEDIFF.352"), "rb").read()
    list_352 = open(os.path.join(example, "expected", "NODELIST.352"), "rb").read()
    # The week before the example's (its last node left out) and the week
    # after it (one node more), each under its own header and CRC.
    body_345 = lines_of(list_345)[1:]
    list_338 = list_with(";A ZeltNet Nodelist for Friday, December 4, 2026 -- Day number 338",
                         body_345[:-1])
    body_352 = lines_of(list_352)[1:]
    list_359 = list_with(";A ZeltNet Nodelist for Friday, December 25, 2026 -- Day number 359",
                         body_352 + [b",9,Late_Owl_BBS,Lakeside_XX,Ann_Other,-Unpublished-,300,IBN"])
    plain = {"NODELIST.345": list_345, "NODEDIFF.352": diff_352}
    # /E as the cron recipe gives it: a pass skipped because one of its files
    # could not be opened or read ends the run with 5, not 0.  Without /E
    # such a pass leaves the exit code at 0 (the DOS contract), with its line.
    found = [
        ("a plain week", plain, ["/E", "/C"], "NODELIST.352", {}),
        ("a plain week without /E", plain, ["/C"], "NODELIST.352", {}),
        ("/K", plain, ["/E", "/C", "/K"], "NODELIST.352", {}),
        ("a zipped nodediff", {"NODELIST.345": list_345,
                               "NODEDIFF.Z52": zip_of("NODEDIFF.352", diff_352)},
         ["/E", "/C", "/K"], "NODELIST.352", {}),
        ("a zipped full list", {"NODELIST.345": list_345,
                                "NODELIST.Z52": zip_of("NODELIST.352", list_352)},
         ["/E", "/C", "/K"], "NODELIST.352", {}),
        ("a catch-up of three weeks", {"NODELIST.338": list_338,
                                       "NODEDIFF.345": nodediff(src, list_338, list_345),
                                       "NODEDIFF.352": diff_352,
                                       "NODEDIFF.359": nodediff(src, list_352, list_359)},
         ["/E", "/C", "/K"], "NODELIST.359", {}),
        ("/R", plain, ["/E", "/R"], "NODELIST.352", {}),
    ]
    if shim:
        found.append(("without hard links", plain, ["/E", "/C", "/K"], "NODELIST.352",
                      {"LD_PRELOAD": shim}))
        found.append(("without hard links, with the exclusive rename", plain,
                      ["/E", "/C", "/K"], "NODELIST.352",
                      {"LD_PRELOAD": shim, "ZELT_SHIM_KEEP_RENAME": "1"}))
    return found


def state(directory):
    """Every file of `directory` (hidden ones too) and the hash of its bytes."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            files[name] = hashlib.sha256(open(path, "rb").read()).hexdigest()
        else:
            files[name] = "not a file"
    return files


class Runner:
    def __init__(self, zelt, scratch):
        self.zelt = zelt
        self.scratch = scratch

    def fresh(self, files):
        d = tempfile.mkdtemp(prefix="run", dir=self.scratch)
        for name, data in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        return d

    def run(self, d, args, env_extra, strace=None, log=None):
        """Runs zelt in `d` headless (a new session, no terminal); returns
        (exit code or -signal, stdout, stderr)."""
        env = dict(os.environ)
        command = [self.zelt] + args
        if strace is not None:
            command = ["strace", "-qq", "-o", log] + strace + \
                ["-E%s=%s" % item for item in env_extra.items()] + command
        else:
            env.update(env_extra)
        p = subprocess.run(command, cwd=d, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           start_new_session=True, timeout=120)
        return p.returncode, p.stdout, p.stderr


def parse(log):
    calls = []
    for raw in open(log, "r", errors="replace"):
        m = LINE.match(raw)
        if m:
            calls.append((m.group(1), m.group(2), m.group(3), raw.rstrip("\n")))
    return calls


def startup_counts(calls):
    """How many calls of each kind come before main begins (its first call
    is fcntl(0, F_GETFD), standard input checked), and how many in all."""
    before, total = {}, {}
    started = False
    for name, args, _, _ in calls:
        if not started and name == "fcntl" and args.startswith("0, F_GETFD"):
            started = True
        total[name] = total.get(name, 0) + 1
        if not started:
            before[name] = before.get(name, 0) + 1
    if not started:
        raise SystemExit("the clean trace has no fcntl(0, F_GETFD): cannot tell where main begins")
    return before, total


def sample(first, last):
    """The n from first to last (inclusive), at most CAP of them, evenly."""
    count = last - first + 1
    if count <= CAP:
        return list(range(first, last + 1))
    step = (count - 1) / (CAP - 1)
    return sorted({first + round(i * step) for i in range(CAP)})


def path_argument(args):
    """The first quoted path among a call's arguments."""
    m = re.search(r'"((?:[^"\\]|\\.)*)"', args)
    return m.group(1) if m else None


def erase_order_faults(calls, inputs):
    """Where an input was erased before the newest list named so far was
    durable (no successful fsync of a directory after it was named)."""
    faults = []
    dir_fds = set()
    named = None
    durable = set()
    for name, args, result, raw in calls:
        ok = result not in ("?",) and not result.startswith("-")
        if name in ("open", "openat") and "O_DIRECTORY" in args and ok:
            dir_fds.add(result)
        elif name == "close":
            dir_fds.discard(args.split(",")[0].strip())
        elif name == "fsync" and ok and args.strip() in dir_fds:
            if named is not None:
                durable.add(named)
        elif name in ("link", "linkat", "rename", "renameat", "renameat2") and ok:
            paths = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
            if paths:
                named = os.path.basename(paths[-1])
        elif name in ("unlink", "unlinkat"):
            path = path_argument(args)
            if path is None:
                continue
            base = os.path.basename(path)
            if base.startswith(".") or base == named or base not in inputs:
                continue
            if named is None or named not in durable:
                faults.append("%s erased before %s was durable: %s" % (base, named, raw))
    return faults


class Sweep:
    def __init__(self, zelt, scratch, shim, show=None):
        self.show = show  # "KIND:NTH:ERROR": that one case, its run kept and shown
        self.lines = None  # {line: first case} when the lines are to be listed
        self.keep = False
        self.runner = Runner(zelt, scratch)
        self.failures = 0
        self.checks = 0
        self.shim = shim

    def check(self, what, good, detail=""):
        self.checks += 1
        if not good:
            self.failures += 1
            print("FAIL - %s%s" % (what, (": " + detail) if detail else ""), flush=True)
        return good

    def scenario(self, name, files, args, newest, env_extra, jobs):
        r = self.runner
        # The clean run, every call traced.
        d = r.fresh(files)
        log = d + ".trace"
        code, out, err = r.run(d, args, env_extra, strace=[], log=log)
        clean = state(d)
        if not self.check("%s: the clean run ends with 0 and says nothing" % name,
                          code == 0 and err == b"", "exit %s, %r" % (code, err)):
            return
        if not self.check("%s: the clean run makes %s" % (name, newest), newest in clean):
            return
        calls = parse(log)
        before, total = startup_counts(calls)
        self.check("%s: the clean run erases nothing early" % name,
                   not erase_order_faults(calls, set(files)),
                   "; ".join(erase_order_faults(calls, set(files))))
        initial = {n: hashlib.sha256(b).hexdigest() for n, b in files.items()}
        # The lists of every week of the chain, as a clean run without /K
        # leaves them: a run that ends early may leave the weeks before.
        d = r.fresh(files)
        code, _, _ = r.run(d, [a for a in args if a.upper() != "/K"], env_extra)
        made = state(d)
        if not self.check("%s: the clean run without /K ends with 0" % name, code == 0):
            return
        expected = dict(made)
        expected.update(clean)
        cases = []
        for kind in ERRORS:
            first = before.get(kind, 0) + 1
            last = total.get(kind, 0)
            for n in sample(first, last):
                for error in ERRORS[kind] + ["KILL"]:
                    cases.append((kind, n, n - first + 1, error))
        if self.show:
            kind, nth, error = self.show.split(":")
            first = before.get(kind, 0) + 1
            self.keep = True
            print(self.one(name, files, args, newest, env_extra, clean, out, initial, expected,
                           (kind, first + int(nth) - 1, int(nth), error)))
            return
        findings = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futures = [pool.submit(self.one, name, files, args, newest, env_extra, clean, out,
                                   initial, expected, c) for c in cases]
            for f in futures:
                for what, detail in f.result():
                    findings.setdefault(what, []).append(detail)
        for what in sorted(findings):
            details = findings[what]
            self.check("%s: %s" % (name, what), False,
                       "%d case(s), e.g. %s" % (len(details), "; ".join(details[:3])))
        kinds = {}
        for kind, _, nth, _ in cases:
            kinds[kind] = max(kinds.get(kind, 0), nth)
        print("ok   - %s: %d runs, each ending checked; calls made to fail: %s" %
              (name, len(cases), ", ".join("%s %d" % k for k in sorted(kinds.items()))),
              flush=True)

    def one(self, name, files, args, newest, env_extra, clean, clean_out, initial, expected,
            case):
        kind, n, nth, error = case
        r = self.runner
        d = r.fresh(files)
        log = d + ".trace"
        trace_set = sorted(set(ORDER_CALLS) | {kind})
        if error == "KILL":
            inject = "%s:signal=KILL:when=%d" % (kind, n)
        else:
            inject = "%s:error=%s:when=%d" % (kind, error, n)
        code, out, err = r.run(d, args, env_extra,
                               strace=["-e", "trace=" + ",".join(trace_set), "-e", "inject=" + inject],
                               log=log)
        calls = parse(log)
        injected = [c for c in calls if c[3].endswith("(INJECTED)") or
                    (error == "KILL" and c[0] == kind)]
        where = "%s #%d %s" % (kind, nth, error)
        if self.keep:
            print("run in %s, exit %s\nstdout %r\nstderr %r\ntrace %s" % (d, code, out, err, log))
        said = err.decode("ascii", "replace").strip().replace("\n", " | ")
        found = []
        if self.lines is not None and err:
            self.lines.setdefault(said, where)

        def fault(what, detail=""):
            found.append((what, "%s%s" % (where, (" (" + detail + ")") if detail else "")))

        after = state(d)
        for f, digest in initial.items():
            if f in after and after[f] != digest:
                fault("an input changed")
        for f, digest in after.items():
            if f in initial:
                continue
            if f not in expected:
                # Without hard links the new list is a hidden temporary
                # until it is named: a SIGKILL may leave it, for the next
                # run to remove.
                if not (error == "KILL" and f.startswith(".") and ".zelt-" in f and
                        "LD_PRELOAD" in env_extra):
                    fault("a file the clean run does not leave: " + f)
            elif expected[f] != digest:
                fault("%s is not the clean run's" % f)
        for fault_text in erase_order_faults(calls, set(files)):
            fault("an input erased before the new list was durable", fault_text)
        if error == "KILL":
            if code != -9:
                fault("ended with %s instead of SIGKILL" % code, said)
            # The week was done when the run was killed after its last
            # erasure: the next run then finds no nodediff (exit 1).
            done = after.get(newest) == clean[newest] and not set(after) & set(initial)
            code2, out2, err2 = r.run(d, args, env_extra)
            again = state(d)
            if (code2 != 0 and not (done and code2 == 1)) or again.get(newest) != clean[newest]:
                fault("the next run does not finish the week",
                      "exit %s: %s" % (code2, err2.decode("ascii", "replace").strip()))
            if any(f.startswith(".") and ".zelt-" in f for f in again):
                fault("a temporary is left after the next run")
            if not self.keep:
                shutil.rmtree(d, ignore_errors=True)
                os.unlink(log)
            return found
        if code not in EXIT_CODES:
            fault("ended with %s, not one of zelt's exit codes" % code, said)
        line_lost = bool(injected) and injected[0][0] == "write" and \
            injected[0][1].startswith("2,")
        if code != 0 and not err and not line_lost:
            fault("exit %d without a line on standard error" % code)
        if code == 0 and (newest not in after or after[newest] != clean[newest]):
            if "/E" in args or not err:
                fault("exit 0 without the newest list in place", said)
        if code == 0 and not err and (after != clean or out != clean_out):
            fault("exit 0 and silence, but not the clean run's files",
                  "left %s" % sorted(set(after) ^ set(clean)))
        if error == "EINTR" and (code != 0 or err or after != clean or out != clean_out):
            fault("an interrupted call changed the run", "exit %s: %s" % (code, said))
        if not self.keep:
            shutil.rmtree(d, ignore_errors=True)
            os.unlink(log)
        return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zelt")
    parser.add_argument("src")
    parser.add_argument("scratch")
    parser.add_argument("--shim")
    parser.add_argument("--only")
    parser.add_argument("--show", help="KIND:NTH:ERROR, one case of the --only scenario, kept")
    parser.add_argument("--lines", action="store_true", help="list every line zelt wrote")
    parser.add_argument("--jobs", type=int, default=max(2, min(16, os.cpu_count() or 2)))
    a = parser.parse_args()
    shim = os.path.abspath(a.shim) if a.shim else None
    sweep = Sweep(os.path.abspath(a.zelt), a.scratch, shim, a.show)
    if a.lines:
        sweep.lines = {}
    for name, files, args, newest, env_extra in scenarios(a.src, shim):
        if a.only and a.only != name:
            continue
        sweep.scenario(name, files, args, newest, env_extra, a.jobs)
    for line, where in sorted((sweep.lines or {}).items()):
        print("line - %s: %s" % (where, line))
    print("%d check(s), %d failed" % (sweep.checks, sweep.failures))
    sys.exit(1 if sweep.failures else 0)


if __name__ == "__main__":
    main()
