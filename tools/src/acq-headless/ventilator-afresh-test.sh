#!/usr/bin/env bash
# A titration night whose ventilator is switched off and on: the ventilator
# simulator plays three sessions in a row (30 records each at five times real
# time), each numbering its packets from 1 again, into one night of the
# recorder simulator. The night's ventilator recording then holds every
# packet after the three each connection drops, session after session: its
# time index never steps back (device and local parts), one entry a second
# without a gap, and the samples stored at each second are those of the
# packet the simulator sent there (its flow and leak read back from the
# channel files), nothing counted lost.
# Usage: ventilator-afresh-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
sessions=3 records=30

"$bin/acq-headless" --out "$work/night" --model j8pro --recorder-port 0 --ventilator-port 0 \
  --idle-exit 3000 --vtlt-key "$keys/test-public.pem" >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
listen_ports "$work/acq.log" acq port vent_port
"$bin/vy7-recorder" --model j8pro --speed 1 --duration 600 --tcp "127.0.0.1:$port" >/dev/null 2>"$work/rec.log" &
rec=$!
wait_for() { # TEXT COUNT
  for _ in $(seq 2400); do [ "$(grep -c "$1" "$work/acq.log")" -ge "$2" ] && return 0; sleep 0.05; done
  fail "not $2 times \"$1\" in acq.log"
}
wait_for 'recording started' 1
for s in $(seq "$sessions"); do
  "$bin/ventilator" --tcp "127.0.0.1:$vent_port" --key-file "$keys/test-private.pem" --speed 5 \
    --duration "$records" >"$work/vent-$s.out" 2>"$work/vent-$s.log" || fail "session $s: ventilator exit $?"
  [ "$(sed -n 's/^realtime records sent: //p' "$work/vent-$s.out")" = "$records" ] ||
    fail "session $s: $(grep 'records sent' "$work/vent-$s.out")"
  # Every packet of the session is handled once the night saw it leave.
  wait_for 'ventilator left' "$s"
done
kill "$rec"
wait "$acq"
rc=$?
[ "$rc" = 0 ] || fail "acq-headless exit $rc"
stored=$((sessions * (records - 3)))
grep -qx "ventilator packets=$stored lost=0 lostwrite=0" "$work/acq.out" ||
  fail "not the $stored packets after each connection's first three: $(grep '^ventilator' "$work/acq.out")"

vent="$(sed -n 's/^record=//p' "$work/acq.out")/PC_RawData/Vtlt_RawData"
python3 - "$vent" "$sessions" "$records" <<'PY' || fail "the ventilator's recording"
import math, struct, sys
vent, sessions, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
index = open(vent + '/Signal.time', 'rb').read()
entries = [struct.unpack_from('<ii', index, i) for i in range(512, len(index) - 7, 8)]
device = [d for d, _ in entries]
local = [l for _, l in entries]
# Each session's packets 4 to its last, the first three of each connection dropped.
packets = [p for _ in range(sessions) for p in range(4, records + 1)]
# Device seconds from the first packet stored, local ms.
assert device == list(range(len(packets))), ('the index', device)
steps = [b - a for a, b in zip(local, local[1:])]
assert all(s >= 0 for s in steps), ('the local part steps back', [(i, s) for i, s in enumerate(steps) if s < 0])

def lround(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))

# The simulator's packet p: flow 300 sin(2 pi (p + 0.04 i) / 4) in its 25
# samples, leak 12 + p % 5 (both signed 16-bit).
flow = open(vent + '/Signal2.dat', 'rb').read()[512:]
leak = open(vent + '/Signal3.dat', 'rb').read()[512:]
assert len(flow) == 50 * len(packets) and len(leak) == 2 * len(packets), (len(flow), len(leak))
for k, p in enumerate(packets):
    want = [lround(300 * math.sin(2 * math.pi * (p + i * 0.04) / 4.0)) for i in range(25)]
    got = list(struct.unpack_from('<25h', flow, 50 * k))
    assert got == want, ('flow at second', k, 'packet', p, got[:4], want[:4])
    assert struct.unpack_from('<h', leak, 2 * k)[0] == 12 + p % 5, ('leak at second', k, 'packet', p)
print(f'{len(packets)} packets of {sessions} sessions at seconds 0 to {len(packets) - 1}, each its own')
PY
echo PASS
