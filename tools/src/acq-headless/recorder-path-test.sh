#!/usr/bin/env bash
# A synthetic night played by vy7-recorder and recorded by acq-headless holds
# the night's samples after the recorder path's conversion, on every channel
# (recorder-path-check). Three minutes of a J8 Pro night at 20 times speed.
# Usage: recorder-path-test.sh BIN_DIR
set -u
bin=$1
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log "$work"/*.out; do echo "== $f"; tail -n 20 "$f"; done; exit 1; }

"$bin/synth-night" --model J8Pro --hours 0.05 --seed 3 --ahi 30 --plmi 30 "$work/night" >/dev/null 2>&1 ||
  fail "synth-night"
port=$(python3 "$(dirname "${BASH_SOURCE[0]}")/free-port.py")
"$bin/acq-headless" --out "$work/root" --model j8pro --recorder-port "$port" --seconds 170 \
  >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
for _ in $(seq 1200); do grep -q listening "$work/acq.log" 2>/dev/null && break; sleep 0.1; done
"$bin/vy7-recorder" --model j8pro --folder "$work/night" --speed 20 --duration 180 --tcp "127.0.0.1:$port" \
  >/dev/null 2>"$work/rec.log" &
wait "$acq" || fail "acq-headless exit $?"
record=$(sed -n 's/^record=//p' "$work/acq.out")
"$bin/recorder-path-check" "$work/night" "$record/PC_RawData" >"$work/check.out" 2>&1
result=$?
grep -c '^channel .* mismatched 0$' "$work/check.out" | sed 's/^/channels equal: /'
[ $result = 0 ] || fail "$(grep -v 'mismatched 0$' "$work/check.out")"
tail -n 1 "$work/check.out" | grep -qx 'channels 27 mismatched 0' || fail "$(tail -n 1 "$work/check.out")"
echo PASS
