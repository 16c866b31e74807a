#!/usr/bin/env python3
"""acq-headless says it listens only once its ports take connections, and a
port it cannot take ends it at once with the port named.

Usage: listen-test.py ACQ_HEADLESS

Forty starts on port 0, each connected once (no retry) to the port its line
names the moment the line appears, each killed right after; then the
recorder port and the ventilator port each held by this script first."""
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

STARTS = 40
# Only ends a start that hangs; the fault it guards against waits out the
# start time-out given below (60 s) before it ends.
HELD_EXIT_S = 20
LISTENING = re.compile(r"acq-headless: listening on recorder port ([1-9][0-9]*)")


def start(acq, root, recorder, ventilator=None):
    args = [acq, "--out", root, "--model", "j8pro", "--recorder-port", str(recorder), "--start-timeout", "60000"]
    if ventilator is not None:
        args += ["--ventilator-port", str(ventilator)]
    return subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def connects(port):
    s = socket.socket()
    s.settimeout(5)
    try:
        s.connect(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def main():
    acq = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        refused = 0
        for i in range(STARTS):
            p = start(acq, root, 0)
            said, seen, named = False, [], None
            for line in p.stderr:
                seen.append(line.rstrip())
                if line.startswith("acq-headless: listening"):
                    said = True
                    named = LISTENING.fullmatch(line.rstrip())
                    break
            ok = named and connects(int(named.group(1)))
            p.send_signal(signal.SIGKILL)
            p.stderr.close()
            p.wait()
            if not said:
                failures.append("start %d never said it listens: %s" % (i, " | ".join(seen[-5:])))
            elif not named:
                failures.append("start %d named no port it listens on: %s" % (i, seen[-1]))
            elif not ok:
                refused += 1
        if refused:
            failures.append("%d of %d connections made as the line appeared were refused" % (refused, STARTS))

        # Each port held before the start (by a listener of this script's, on
        # the port it got): an error naming it, at once, and no word of listening.
        for name, run in (
            ("recorder", lambda port: start(acq, root, port)),
            ("ventilator", lambda port: start(acq, root, 0, port)),
        ):
            holder = socket.socket()
            holder.bind(("127.0.0.1", 0))
            holder.listen(1)
            held = holder.getsockname()[1]
            began = time.monotonic()
            p = run(held)
            try:
                _, err = p.communicate(timeout=HELD_EXIT_S)
            except subprocess.TimeoutExpired:
                p.kill()
                _, err = p.communicate()
                failures.append("with its %s port held it was still running after %d s" % (name, HELD_EXIT_S))
            holder.close()
            took = time.monotonic() - began
            if p.returncode == 0:
                failures.append("with its %s port held it exited 0" % name)
            if "listening" in err:
                failures.append("with its %s port held it said it listens" % name)
            if ("127.0.0.1:%d" % held) not in err or name not in err:
                failures.append("the error does not name the %s port %d: %s" % (name, held, err.strip()))
            print("%s port held: exit %s after %.2f s: %s" % (name, p.returncode, took, err.strip().splitlines()[-1:]))

    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print("%d starts each took a connection as it said it listens; held ports refused at once" % STARTS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
