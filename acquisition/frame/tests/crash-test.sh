#!/usr/bin/env bash
# A night killed with SIGKILL loses at most what the write buffers held: the
# acquisition core records a J8 Pro at 10 times speed, is killed once 5
# simulated minutes are in the time index, and the recording then opens and
# holds at least 260 s in its time index and in every channel file.
# Usage: crash-test.sh ACQ-HEADLESS VY7-RECORDER RECORDING-PROBE
set -u
acq=$1 vy7=$2 probe=$3
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; tail -n 20 "$work/acq.log"; exit 1; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$acq" --out "$work/night" --model j8pro --recorder-port "$port" --idle-exit 60000 \
  >"$work/acq.out" 2>"$work/acq.log" &
acqpid=$!
for _ in $(seq 300); do grep -q listening "$work/acq.log" && break; sleep 0.1; done
grep -q listening "$work/acq.log" || fail "acq-headless does not listen"
"$vy7" --model j8pro --speed 10 --duration 900 --tcp "127.0.0.1:$port" >/dev/null 2>"$work/rec.log" &

# Kill once 300 seconds are in the time index on the disk (512-byte head, 8 bytes a second).
time_file="$work/night/PC_RawData/Signal.time"
for _ in $(seq 1200); do
  size=$(stat -c %s "$time_file" 2>/dev/null || echo 0)
  [ "$size" -ge $((512 + 8 * 300)) ] && break
  sleep 0.1
done
[ "$size" -ge $((512 + 8 * 300)) ] || fail "no 300 s within two minutes (time file $size bytes)"
kill -9 "$acqpid"
wait "$acqpid" 2>/dev/null

info=$("$probe" info "$work/night/PC_RawData") || fail "the recording does not open: $info"
echo "$info" | head -2
python3 - "$work/night/PC_RawData" <<PY || fail "a channel lost more than the write buffer"
import os, re, sys
folder = sys.argv[1]
info = """$info"""
seconds = int(re.search(r'^seconds (\d+)', info, re.M).group(1))
assert seconds >= 260, f"time index {seconds} s"
rates = [int(m) for m in re.findall(r'bytes-per-second (\d+)', info)]
assert rates, info
for i, bps in enumerate(rates, 1):
    size = os.path.getsize(os.path.join(folder, f"Signal{i}.dat"))
    held = (size - 512) / bps
    assert held >= 260, f"Signal{i}.dat holds {held:.1f} s"
print(f"time index {seconds} s; every one of {len(rates)} channels holds at least 260 s")
PY
