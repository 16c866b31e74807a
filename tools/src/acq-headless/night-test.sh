#!/usr/bin/env bash
# The acquisition's night path end to end on loopback: acq-headless records
# what the recorder and ventilator simulators send.
#  1. A 30-minute J8 Pro night at 30 times speed with a ventilator: no loss,
#     1800 seconds in the time index without a gap, 27 channels in the
#     recording as recording-probe reads it, the ventilator recorded beside it.
#  2. A 10-minute night at 20 times speed with a dropped frame and a link that
#     drops and comes back: the losses are logged, counted and filled (the
#     lost link's seconds marked), the index has no hole, the states go
#     through link lost and link back, and the night goes on.
# Both run at once. Usage: night-test.sh ACQ VY7 VENTILATOR PROBE KEYDIR
set -u
acq=$1 vy7=$2 vent=$3 probe=$4 keys=$5
. "$(dirname "${BASH_SOURCE[0]}")/test-common.sh"

# Night 1: clean, with the ventilator.
"$acq" --out "$work/night1" --model j8pro --recorder-port 0 --ventilator-port 0 --seconds 1800 \
  --vtlt-key "$keys/test-public.pem" >"$work/night1.out" 2>"$work/night1.log" &
acq1=$!
# Night 2: the status frame of second 100 dropped (frame 30116: 15 replies of
# the connect chain and the reply to the night's patient registered when the
# night starts, then 301 frames a second), a link lost at 200 s that comes
# back 3 s later.
"$acq" --out "$work/night2" --model j8pro --recorder-port 0 --idle-exit 8000 \
  >"$work/night2.out" 2>"$work/night2.log" &
acq2=$!
# Both listen once their system database is made.
listen_ports "$work/night1.log" night1 p1 q1
listen_ports "$work/night2.log" night2 p2
"$vy7" --model j8pro --speed 30 --duration 1805 --tcp "127.0.0.1:$p1" --reconnect-after 1000 \
  >/dev/null 2>"$work/rec1.log" &
"$vent" --tcp "127.0.0.1:$q1" --key-file "$keys/test-private.pem" --speed 30 --duration 1900 \
  --reconnect-after 1000 >/dev/null 2>"$work/vent1.log" &
"$vy7" --model j8pro --speed 20 --duration 600 --tcp "127.0.0.1:$p2" --drop 30116 \
  --disconnect-at 200000 --reconnect-after 3000 >/dev/null 2>"$work/rec2.log" &

wait "$acq1"; rc1=$?
wait "$acq2"; rc2=$?
[ "$rc1" = 0 ] || fail "night 1: acq-headless exit $rc1"
[ "$rc2" = 0 ] || fail "night 2: acq-headless exit $rc2"

rec1=$(sed -n 's/^record=//p' "$work/night1.out")
rec2=$(sed -n 's/^record=//p' "$work/night2.out")
[ -d "$rec1/PC_RawData" ] || fail "night 1: no record folder: $rec1"
[ -d "$rec2/PC_RawData" ] || fail "night 2: no record folder: $rec2"
line1=$(grep '^recorder ' "$work/night1.out")
echo "night 1: $line1 / $(grep '^ventilator ' "$work/night1.out")"
# The index as the night's end left it: aligned to the channels' last whole second.
echo "$line1" | grep -qxE 'recorder seconds=1(798|799|800) lost1hz=0 lost50hz=0 lost250hz=0 lostwrite=0 states=0,1,2' ||
  fail "night 1: $line1"
grep -q 'patient stored' "$work/night1.log" || fail "night 1: the made-up patient was not stored"
python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from PatientBasicInfo").fetchone()[0])' \
  "$rec1/PersonalDB" | grep -qx 1 || fail "night 1: no patient in the personal database"
packets=$(sed -n 's/^ventilator packets=\([0-9]*\) lost=0 lostwrite=0$/\1/p' "$work/night1.out")
[ -n "$packets" ] && [ "$packets" -gt 1000 ] || fail "night 1 ventilator: $(grep '^ventilator' "$work/night1.out")"
info=$("$probe" info "$rec1/PC_RawData") || fail "recording-probe: $info"
# Aligned at the end: the index ends with the channels' last whole second.
echo "$info" | grep -qxE 'seconds 1(798|799|800)' || fail "probe seconds: $info"
echo "$info" | grep -qx 'channels 27' || fail "probe channels: $info"
python3 - "$rec1/PC_RawData/Signal.time" "$rec1/PC_RawData/Vtlt_RawData/Signal.time" <<'PY' || fail "time index"
import struct, sys
with open(sys.argv[1], 'rb') as f:
    data = f.read()[512:]
seconds = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert 1798 <= len(seconds) <= 1800 and seconds == list(range(len(seconds))), (len(seconds), seconds[:3], seconds[-3:])
with open(sys.argv[2], 'rb') as f:
    data = f.read()[512:]
vent = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert vent and all(b > a for a, b in zip(vent, vent[1:])), vent[:5]
PY

line2=$(grep '^recorder ' "$work/night2.out")
echo "night 2: $line2"
echo "$line2" | grep -qE 'states=0,1,2,3,4,2(,3)?$' || fail "night 2 states: $line2"
seconds2=$(echo "$line2" | sed 's/.*seconds=\([0-9]*\).*/\1/')
[ "$seconds2" -ge 550 ] || fail "night 2 seconds: $line2"
grep -E 'Packet loss:' "$work/night2.log" | sed 's/.* - //'
grep -q '1 Hz Packet loss:1$' "$work/night2.log" || fail "night 2: no loss line for the dropped frame"
python3 - "$rec2/PC_RawData" "$line2" <<'PY' || fail "night 2 time index"
import re, struct, sys
with open(sys.argv[1] + '/Signal.time', 'rb') as f:
    data = f.read()[512:]
seconds = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert seconds == list(range(len(seconds))), 'the index has a hole or went back'
# The seconds of the lost link are filled and marked; the dropped frame's
# second is filled too, but not marked (lost1hz counts it, the mark does not).
# Before the link's seconds the mark also takes the seconds whose samples
# stopped short at the loss: the last status second (its samples follow its
# status frame), and the one before it when the cut fell within that second's
# first 33 samples, which the 250-Hz channels still hold back as their
# compensation filter's history. Where the cut falls depends on how a loaded
# machine paces the two programs: at most two such seconds.
fills = [tuple(int(x) for x in l.split()) for l in open(sys.argv[1] + '/Signal.fill')]
assert len(fills) == 1 and 190 <= fills[0][0] <= 200, fills
lost = int(re.search(r'lost1hz=(\d+)', sys.argv[2]).group(1))
link = lost - 1
assert link >= 1 and link <= fills[0][1] <= link + 2, ('link seconds', link, 'marked', fills)
PY
echo PASS
