#!/usr/bin/env bash
# A titration night at real time (the two recordings meet on the computer's
# clock, which a speed-up would squeeze): acq-headless records what
# vy7-recorder sends for 32 s. First a device whose key the program does not
# trust calls, then the ventilator simulator joins 8 s into the night and
# leaves 14 s later. Then:
#  - the stranger is refused: an alarm naming its address and the key file,
#    and a log line naming it;
#  - the ventilator's recording holds in CPAP-Press the pressures the
#    simulator sent (8 cmH2O with the breathing swing) and in CPAP-Flow its
#    flows, below zero breathing out: each sample's pressure goes with its
#    flow as the simulator made them;
#  - the recorded-channel model (channel-probe fill --second) draws the
#    ventilator's first sample within one second of the moment its first
#    packet arrived by the computer's clock, on the recorder's time line, and
#    the review program's page (analysis-cli page) too;
#  - in the history pane's model and in the review's page, at least 99 % of
#    the points of CPAP-Flow and CPAP-Press lie inside their own rows, and
#    the flow reaches below zero;
#  - the EDF export of the ventilator's recording reads back signed, in
#    cmH2O and L/min, and starts within a second of the night's EDF start
#    plus the ventilator's place in the night.
# Beside it, a second night whose ventilator's folder is taken by a file
# before the ventilator joins: an alarm, every packet counted lost, exit 3.
# Usage: ventilator-late-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
openssl genrsa -out "$work/stranger.pem" 1024 2>/dev/null || fail "openssl genrsa"

"$bin/acq-headless" --out "$work/night" --model j8pro --recorder-port 0 --ventilator-port 0 --seconds 32 \
  --vtlt-key "$keys/test-public.pem" >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
"$bin/acq-headless" --out "$work/blocked" --model j8pro --recorder-port 0 --ventilator-port 0 \
  --seconds 20 --vtlt-key "$keys/test-public.pem" >"$work/blocked.out" 2>"$work/blocked.log" &
blocked=$!
listen_ports "$work/acq.log" night p q
listen_ports "$work/blocked.log" blocked p2 q2
"$bin/vy7-recorder" --model j8pro --duration 40 --tcp "127.0.0.1:$p" >/dev/null 2>"$work/rec.log" &
"$bin/vy7-recorder" --model j8pro --duration 28 --tcp "127.0.0.1:$p2" >/dev/null 2>"$work/rec2.log" &
for _ in $(seq 1200); do
  grep -q 'recording started' "$work/acq.log" && grep -q 'recording started' "$work/blocked.log" && break
  sleep 0.1
done
grep -q 'recording started' "$work/acq.log" && grep -q 'recording started' "$work/blocked.log" ||
  fail "the nights did not start"
# A file where the second night's ventilator recording goes.
echo "not a folder" >"$work/blocked/PC_RawData/Vtlt_RawData"
"$bin/ventilator" --tcp "127.0.0.1:$q2" --key-file "$keys/test-private.pem" --duration 12 \
  >/dev/null 2>"$work/vent2.log" &
"$bin/ventilator" --tcp "127.0.0.1:$q" --key-file "$work/stranger.pem" --duration 5 --serial ESTRANGER01 \
  >/dev/null 2>"$work/stranger.log" &
# The ventilator joins once the stranger was refused, and no sooner than 8 s into the night.
sleep 8
for _ in $(seq 1200); do grep -q 'failed its challenge' "$work/acq.log" && break; sleep 0.1; done
"$bin/ventilator" --tcp "127.0.0.1:$q" --key-file "$keys/test-private.pem" --duration 14 \
  >/dev/null 2>"$work/vent.log" &
wait "$acq" || fail "acq-headless exit $?"
wait "$blocked"
rc=$?
[ "$rc" = 3 ] || fail "the night without its ventilator's recording: acq-headless exit $rc"
grep -A1 'ALARM' "$work/blocked.log" | grep -q "The ventilator's curves are NOT being recorded" ||
  fail "no alarm for the ventilator not recorded"
grep -A1 'ALARM' "$work/blocked.log" | grep -qF "$(sed -n 's/^record=//p' "$work/blocked.out")/PC_RawData/Vtlt_RawData" ||
  fail "the alarm does not name the folder"
lost=$(sed -n 's/^ventilator packets=0 lost=0 lostwrite=\([0-9]*\)$/\1/p' "$work/blocked.out")
[ -n "$lost" ] && [ "$lost" -ge 5 ] || fail "the packets not recorded: $(grep '^ventilator' "$work/blocked.out")"
echo "the night without its ventilator's recording: an alarm, $lost packets counted lost, exit 3"

# The stranger: one alarm naming it and the key file, a log line naming it.
grep -c 'ALARM' "$work/acq.log" | grep -qx 1 || fail "not one alarm: $(grep ALARM "$work/acq.log")"
grep 'ALARM' "$work/acq.log" | grep -q 'A ventilator was refused' || fail "the alarm is not the refusal"
grep -A2 'ALARM' "$work/acq.log" | grep -q '^127\.0\.0\.1:[0-9]*$' || fail "the alarm names no device"
grep -A2 'ALARM' "$work/acq.log" | grep -qF "$keys/test-public.pem" || fail "the alarm names no key file"
grep -q 'the ventilator at 127\.0\.0\.1:[0-9]* failed its challenge' "$work/acq.log" || fail "no log line"
packets=$(sed -n 's/^ventilator packets=\([0-9]*\) lost=0 lostwrite=0$/\1/p' "$work/acq.out")
[ -n "$packets" ] && [ "$packets" -ge 8 ] || fail "ventilator: $(grep '^ventilator' "$work/acq.out")"
rec=$(sed -n 's/^record=//p' "$work/acq.out")
main="$rec/PC_RawData" vent="$rec/PC_RawData/Vtlt_RawData"
[ -f "$vent/Signal.time" ] || fail "no ventilator recording in $rec"

# The pressure and flow channels and where the ventilator's first packet arrived.
arrived=$(python3 - "$main" "$vent" <<'PY'
import struct, sys, datetime
main, vent = sys.argv[1], sys.argv[2]
def head(path):
    with open(path, 'rb') as f:
        return f.read(512)
def label(h):
    return h[120:152].split(b'\0')[0].decode()
def local_start(h):
    y, mo, d, hh, mi, ss = struct.unpack_from('<HBBBBB', h, 216)
    return datetime.datetime(y, mo, d, hh, mi, ss)
def samples(path, rate):
    with open(path, 'rb') as f:
        data = f.read()[512:]
    values = list(struct.unpack('<%dh' % (len(data) // 2), data))
    return [values[i:i + rate] for i in range(0, len(values), rate)]
def index(folder):
    with open(folder + '/Signal.time', 'rb') as f:
        data = f.read()[512:]
    return [struct.unpack_from('<ii', data, i) for i in range(0, len(data), 8)]
assert [label(head('%s/Signal%d.dat' % (vent, i))) for i in (1, 2, 3)] == ['CPAP-Press', 'CPAP-Flow', 'CPAP-Leak']
pressure = samples(vent + '/Signal1.dat', 25)
flow = samples(vent + '/Signal2.dat', 25)
assert len(pressure) == len(flow) >= 8, (len(pressure), len(flow))
pairs = [(p, f) for ps, fs in zip(pressure, flow) for p, f in zip(ps, fs)]
bad = [(p, f) for p, f in pairs if abs(p - 80 - 5 * f / 300) > 1]
assert not bad, ('pressure and flow do not go together', bad[:5])
assert min(f for _, f in pairs) < -250 and max(f for _, f in pairs) > 250, 'no breath in the flow'
assert 74 <= min(p for p, _ in pairs) and max(p for p, _ in pairs) <= 86
# The first packet's arrival on the recorder's time line, by the computer's clock.
shift = (local_start(head(vent + '/Signal1.dat')) - local_start(head(main + '/Signal1.dat'))).total_seconds()
first = index(vent)[0][1] + 1000 * shift
entries = index(main)
before = max((e for e in entries if e[1] <= first), key=lambda e: e[1])
print(before[0] * 1000 + (first - before[1]))
PY
) || fail "the ventilator's channels: $arrived"
echo "the ventilator's first packet arrived at ${arrived%.*} ms of the night"

# The recorded-channel model draws it there.
from=$(( ${arrived%.*} - 4000 )) to=$(( ${arrived%.*} + 26000 ))
"$bin/channel-probe" fill "$main" "$from" "$to" --code 65 --rate 25 --second "$vent" >"$work/probe.out" ||
  fail "channel-probe: $(cat "$work/probe.out")"
drawn=$(awk '/^read/ { print $NF; exit }' "$work/probe.out")
[ -n "$drawn" ] && [ $(( drawn - ${arrived%.*} )) -le 1000 ] && [ $(( ${arrived%.*} - drawn )) -le 1000 ] ||
  fail "the model draws the ventilator's first sample at $drawn ms: $(cat "$work/probe.out")"
awk '/^values/ { exit !($2 < -250 && $3 > 250) }' "$work/probe.out" || fail "flow drawn: $(cat "$work/probe.out")"
echo "the recorded-channel model draws its first sample at $drawn ms"

# The review program's page: the review axis lies 2 s before the device time.
guid=$(sed -n 's/^guid=//p' "$work/acq.out")
"$bin/analysis-cli" new-analysis --root "$work/night" --case "$guid" --name Default >"$work/analysis.out" ||
  fail "new-analysis: $(cat "$work/analysis.out")"
pos=$(( from / 1000 - 2 ))
"$bin/analysis-cli" page --root "$work/night" --case "$guid" --name Default --pos "$pos" --len 30 --width 1920 \
  --channel 65 --points >"$work/page.out" || fail "analysis-cli page: $(cat "$work/page.out")"
first=$(awk 'NF == 3 { print $1 + 2000; exit }' "$work/page.out")
[ -n "$first" ] && [ $(( first - ${arrived%.*} )) -le 1000 ] && [ $(( ${arrived%.*} - first )) -le 1000 ] ||
  fail "the review draws the ventilator's first sample at $first ms"
awk 'NF == 3 && $2 < -250 { found = 1 } END { exit !found }' "$work/page.out" || fail "the review's flow stays above zero"
echo "the review's page draws it at $first ms"

# Every view's rows hold the ventilator's curves: the history pane's model and the review's page.
for code in 65 67; do
  "$bin/channel-probe" fill "$main" "$from" "$to" --code $code --rate 25 --second "$vent" --points \
    >"$work/rows-$code.out" || fail "channel-probe $code: $(cat "$work/rows-$code.out")"
  "$bin/analysis-cli" page --root "$work/night" --case "$guid" --name Default --pos "$pos" --len 30 --width 1920 \
    --channel $code --scale --points >"$work/page-$code.out" || fail "analysis-cli page $code: $(cat "$work/page-$code.out")"
done
python3 - "$work" <<'PY' || fail "the ventilator's curves outside their rows"
import sys
work = sys.argv[1]
def check(name, rows, points, flow, least):
    low, high = rows
    inside = sum(low <= v <= high for v in points)
    assert len(points) >= least, (name, len(points))
    assert inside * 100 >= 99 * len(points), (name, 'row', rows, inside, 'of', len(points), min(points), max(points))
    assert not flow or min(points) < -250, (name, 'no flow below zero', min(points))
    print('%s: %d of %d points inside the row %d..%d' % (name, inside, len(points), low, high))
for code in (65, 67):
    lines = [l.split() for l in open('%s/rows-%d.out' % (work, code))]
    rows = next((int(l[1]), int(l[2])) for l in lines if l[0] == 'range')
    check('history %d' % code, rows, [int(l[2]) for l in lines if l[0] == 'point'], code == 65, 100)
    lines = [l.split() for l in open('%s/page-%d.out' % (work, code))]
    rows = next((int(l[1]), int(l[2])) for l in lines if l[0] == 'scale')
    # The review draws the pressure a value a second, the flow every sample.
    check('review %d' % code, rows, [int(l[1]) for l in lines if len(l) == 3], code == 65, 100 if code == 65 else 8)
PY

# The EDF export of the ventilator's recording.
edf_export edf "$vent" --physical CPAP-Press "$work/press.f64" --physical CPAP-Flow "$work/flow.f64"
edf_export edf-night "$main"
# Both files leave out their first 2 s: the ventilator's first exported second
# lies where its first sample was drawn, from the night's EDF start on.
python3 - "$work/edf-night.out" "$work/edf.out" "${drawn}" <<'PY' || fail "the ventilator's EDF start"
import sys, datetime
def start(path):
    line = next(l for l in open(path) if l.startswith('start '))
    return datetime.datetime.strptime(line.split(None, 1)[1].strip(), '%Y-%m-%d %H:%M:%S.%f')
night, vent, drawn = start(sys.argv[1]), start(sys.argv[2]), int(sys.argv[3])
off = (vent - night).total_seconds() - drawn / 1000
assert abs(off) <= 1, ('the ventilator EDF starts at', vent, 'the night at', night, 'placed at', drawn, 'ms')
print('EDF: the night from %s, the ventilator from %s (%.3f s off its place)' % (night, vent, off))
PY
python3 - "$work/press.f64" "$work/flow.f64" <<'PY' || fail "the EDF export's values"
import struct, sys
def read(path):
    data = open(path, 'rb').read()
    return struct.unpack('<%dd' % (len(data) // 8), data)
press, flow = read(sys.argv[1]), read(sys.argv[2])
assert press and len(press) == len(flow), (len(press), len(flow))
assert all(7.3 <= p <= 8.7 for p in press), (min(press), max(press))
assert min(flow) < -25 and max(flow) > 25, (min(flow), max(flow))
assert all(abs(p - 8 - 0.5 * f / 30) <= 0.11 for p, f in zip(press, flow))
print('EDF: %d samples, %.1f to %.1f cmH2O, %.1f to %.1f L/min' % (len(press), min(press), max(press), min(flow), max(flow)))
PY
echo PASS
