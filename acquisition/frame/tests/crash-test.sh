#!/usr/bin/env bash
# A night killed with SIGKILL loses at most what the write buffers hold (32 s
# of every channel, whatever its rate): the acquisition core records a J8 Pro
# at 10 times speed, is killed once 337 s are in the time index on the disk (a
# point no power-of-two buffer lines up with), and the recording then opens
# and holds at least 337 - 33 s in its time index and in every channel file
# (the extra second: samples still in the live filters).
# Usage: crash-test.sh ACQ-HEADLESS VY7-RECORDER RECORDING-PROBE
set -u
acq=$1 vy7=$2 probe=$3
# The acquisition tests' scratch folder, fail and listen_ports.
. "$(dirname "${BASH_SOURCE[0]}")/../../../tools/src/acq-headless/test-common.sh"

"$acq" --out "$work/night" --model j8pro --recorder-port 0 --idle-exit 60000 \
  >"$work/acq.out" 2>"$work/acq.log" &
acqpid=$!
listen_ports "$work/acq.log" night port
"$vy7" --model j8pro --speed 10 --duration 900 --tcp "127.0.0.1:$port" >/dev/null 2>"$work/rec.log" &

# Kill once 337 seconds are in the time index on the disk (512-byte head, 8 bytes a second).
kill_at=337
time_file="$work/night/PC_RawData/Signal.time"
for _ in $(seq 1500); do
  size=$(stat -c %s "$time_file" 2>/dev/null || echo 0)
  [ "$size" -ge $((512 + 8 * kill_at)) ] && break
  sleep 0.1
done
[ "$size" -ge $((512 + 8 * kill_at)) ] || fail "no $kill_at s within 150 s (time file $size bytes)"
kill -9 "$acqpid"
wait "$acqpid" 2>/dev/null

info=$("$probe" info "$work/night/PC_RawData") || fail "the recording does not open: $info"
echo "$info" | head -2
python3 - "$work/night/PC_RawData" "$((kill_at - 33))" <<PY || fail "a channel lost more than the write buffer"
import os, re, sys
folder, least = sys.argv[1], int(sys.argv[2])
info = """$info"""
seconds = int(re.search(r'^seconds (\d+)', info, re.M).group(1))
assert seconds >= least, f"time index {seconds} s"
rates = [int(m) for m in re.findall(r'bytes-per-second (\d+)', info)]
assert rates, info
for i, bps in enumerate(rates, 1):
    size = os.path.getsize(os.path.join(folder, f"Signal{i}.dat"))
    held = (size - 512) / bps
    assert held >= least, f"Signal{i}.dat holds {held:.1f} s, less than {least} s"
print(f"time index {seconds} s; every one of {len(rates)} channels holds at least {least} s")
PY
