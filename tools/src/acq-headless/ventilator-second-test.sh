#!/usr/bin/env bash
# Two titration nights at twice real time (both simulators at that speed),
# each with a second ventilator beside the night's, every ventilator
# calling again 300 ms after a closed link, as one that keeps calling does:
#  - calling: the night's ventilator (ESIM00000001) records, and another one
#    (ESIM00000002) calls once the night's ventilator recording is open;
#  - fresh: both call at once into a night that has no ventilator yet; the
#    first to report its state is the night's.
# The ventilator refused streams 16 s of its own and ends; once the night
# logged it leaving, the recorder stops and the night ends at its idle exit. In each night: one
# alarm naming both serials and one log line naming the refused one, its
# link kept open (it connects once), its packets counted as not recorded
# (lostwrite: all of them once the night's ventilator recording is open),
# acq-headless exits 3; the night's ventilator is recorded without a gap
# (its index steps one packet at a time, none lost); in the fresh night,
# where it ends before the night, every packet it sent after the three its
# connection drops is recorded, however late a loaded machine fixes the
# live curves' time base.
# Usage: ventilator-second-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
speed=2

night() { # NAME
  "$bin/acq-headless" --out "$work/$1" --model j8pro --recorder-port 0 --ventilator-port 0 \
    --idle-exit 3000 --vtlt-key "$keys/test-public.pem" >"$work/$1.out" 2>"$work/$1.log" &
}
recorder() { # LOG PORT
  "$bin/vy7-recorder" --model j8pro --speed "$speed" --duration 600 --tcp "127.0.0.1:$2" >/dev/null \
    2>"$work/$1.log" &
}
ventilator() { # LOG PORT SERIAL STREAM_SECONDS
  "$bin/ventilator" --tcp "127.0.0.1:$2" --key-file "$keys/test-private.pem" --speed "$speed" --serial "$3" \
    --duration "$4" --reconnect-after 300 >"$work/$1.out" 2>"$work/$1.log" &
}
wait_for() { # TEXT FILE
  for _ in $(seq 2400); do grep -q "$1" "$work/$2" 2>/dev/null && return 0; sleep 0.05; done
  fail "no \"$1\" in $2"
}

night calling
calling=$!
night fresh
fresh=$!
listen_ports "$work/calling.log" calling p1 q1
listen_ports "$work/fresh.log" fresh p2 q2
recorder rec-calling "$p1"
rec_calling=$!
recorder rec-fresh "$p2"
rec_fresh=$!
wait_for 'recording started' calling.log
wait_for 'recording started' fresh.log

# Calling: the night's ventilator, and the other one once the night's
# ventilator recording is open (every packet after it counts).
ventilator calling-ESIM00000001 "$q1" ESIM00000001 600
for _ in $(seq 2400); do
  [ -n "$(find "$work/calling" -path '*/Vtlt_RawData/Signal.time' 2>/dev/null)" ] && break
  sleep 0.05
done
[ -n "$(find "$work/calling" -path '*/Vtlt_RawData/Signal.time')" ] || fail "the night's ventilator was not recorded"
ventilator calling-ESIM00000002 "$q1" ESIM00000002 16
calling_other=$!
# Fresh: both at once.
ventilator fresh-ESIM00000001 "$q2" ESIM00000001 16
fresh_1=$!
ventilator fresh-ESIM00000002 "$q2" ESIM00000002 16
fresh_2=$!
# Each night ends once its refused ventilator left it (all it sent before is handled).
wait "$calling_other" "$fresh_1" "$fresh_2"
wait_for 'not recorded, left' calling.log
wait_for 'not recorded, left' fresh.log
# The fresh night's own ventilator has left too: all it sent is handled.
wait_for 'ventilator left' fresh.log
kill "$rec_calling" "$rec_fresh"
wait "$calling"
rc_calling=$?
wait "$fresh"
rc_fresh=$?

check() { # NIGHT RC
  local name=$1 rc=$2
  [ "$rc" = 3 ] || fail "$name: acq-headless exit $rc with another ventilator refused"
  [ "$(grep -c ALARM "$work/$name.log")" = 1 ] || fail "$name: not one alarm: $(grep -A1 ALARM "$work/$name.log")"
  grep -A1 ALARM "$work/$name.log" | grep -q "A second ventilator called and is NOT recorded" ||
    fail "$name: the alarm: $(grep -A1 ALARM "$work/$name.log")"
  local told refused sent out
  told=$(grep -A1 ALARM "$work/$name.log" | tail -n 1)
  echo "$told" | grep 'ESIM00000001' | grep -q 'ESIM00000002' || fail "$name: the alarm does not name both: $told"
  [ "$(grep -c 'is not the expected' "$work/$name.log")" = 1 ] ||
    fail "$name: not one log line: $(grep 'is not the expected' "$work/$name.log")"
  refused=$(sed -n 's/.*with serial \(ESIM0000000[12]\) is not the expected.*/\1/p' "$work/$name.log")
  [ -n "$refused" ] || fail "$name: the log line names no serial"
  # Every ventilator kept its link: each connected once.
  for out in "$work/$name"-*.out; do
    [ "$(grep -c '^connected$' "$out")" = 1 ] ||
      fail "$name: $(basename "$out" .out) connected $(grep -c '^connected$' "$out") times"
  done
  sent="$work/$name-$refused.out"
  [ -f "$sent" ] || fail "$name: $refused is none of this night's ventilators"
  sent=$(sed -n 's/^realtime records sent: //p' "$sent")
  read -r packets lost lostwrite < <(sed -n \
    's/^ventilator packets=\([0-9]*\) lost=\([0-9]*\) lostwrite=\([0-9]*\)$/\1 \2 \3/p' "$work/$name.out")
  [ -n "${packets:-}" ] && [ "$packets" -ge 10 ] && [ "$lost" = 0 ] && [ "$lostwrite" -ge 1 ] &&
    [ "$lostwrite" -le "$sent" ] || fail "$name: the packets ($sent sent by $refused): $(grep '^ventilator' "$work/$name.out")"
  [ "$name" != calling ] || [ "$lostwrite" = "$sent" ] ||
    fail "$name: $lostwrite of the $sent packets of $refused counted"
  if [ "$name" = fresh ]; then
    local own=ESIM00000001
    [ "$refused" != "$own" ] || own=ESIM00000002
    own=$(sed -n 's/^realtime records sent: //p' "$work/$name-$own.out")
    [ -n "$own" ] && [ "$packets" = $((own - 3)) ] ||
      fail "$name: $packets of the night's ventilator's ${own:-?} packets recorded"
  fi
  # The night's ventilator without a gap: its index steps one packet at a time.
  local vent
  vent="$(sed -n 's/^record=//p' "$work/$name.out")/PC_RawData/Vtlt_RawData"
  python3 - "$vent/Signal.time" "$packets" <<'PY' || fail "$name: the night's ventilator index"
import struct, sys
data = open(sys.argv[1], 'rb').read()
device = [struct.unpack_from('<i', data, i)[0] for i in range(512, len(data) - 7, 8)]
assert len(device) == int(sys.argv[2]), ('index entries', len(device), 'packets', sys.argv[2])
# One entry a packet, numbered from the recording's first.
steps = [b - a for a, b in zip(device, device[1:])]
assert all(s == 1 for s in steps), ('gaps', [(i, s) for i, s in enumerate(steps) if s != 1][:5])
PY
  echo "$name: $refused refused with one alarm naming both, $lostwrite of its $sent packets counted, exit 3;" \
    "the night's ventilator's $packets packets without a gap"
}
check calling "$rc_calling"
grep -q 'with serial ESIM00000002 is not the expected' "$work/calling.log" ||
  fail "calling: the night's ventilator was refused"
check fresh "$rc_fresh"
echo PASS
