#!/usr/bin/env bash
# A synthetic night played by vy7-recorder and recorded by acq-headless holds
# the night's samples after the recorder path's conversion, on every channel
# (recorder-path-check). Three minutes of a J8 Pro night at 20 times speed.
# Usage: recorder-path-test.sh BIN_DIR
set -u
bin=$1
. "$(dirname "${BASH_SOURCE[0]}")/test-common.sh"

"$bin/synth-night" --model J8Pro --hours 0.05 --seed 3 --ahi 30 --plmi 30 "$work/night" >/dev/null 2>&1 ||
  fail "synth-night"
"$bin/acq-headless" --out "$work/root" --model j8pro --recorder-port 0 --seconds 170 \
  >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
listen_ports "$work/acq.log" acq port
"$bin/vy7-recorder" --model j8pro --folder "$work/night" --speed 20 --duration 180 --tcp "127.0.0.1:$port" \
  >/dev/null 2>"$work/rec.log" &
wait "$acq" || fail "acq-headless exit $?"
record=$(sed -n 's/^record=//p' "$work/acq.out")
"$bin/recorder-path-check" "$work/night" "$record/PC_RawData" >"$work/check.out" 2>&1
result=$?
grep -c '^channel .* mismatched 0 ' "$work/check.out" | sed 's/^/channels equal: /'
[ $result = 0 ] || fail "$(grep -v 'mismatched 0 ' "$work/check.out")"
tail -n 1 "$work/check.out" | grep -qx 'channels 27 mismatched 0' || fail "$(tail -n 1 "$work/check.out")"
echo PASS
