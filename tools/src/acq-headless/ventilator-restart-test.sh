#!/usr/bin/env bash
# A titration night whose acquisition is killed (SIGKILL) and started again
# while the ventilator simulator stays on; the simulator numbers no packet
# while its link is down, as a ventilator need not. Played at twice real
# time (the two recordings meet on the computer's clock, which speeds up
# with both simulators; the fault shows at any speed the restart takes a few
# of the ventilator's seconds). Then:
#  - each part of the ventilator after a restart is drawn where its first
#    packet arrived by the computer's clock, on the night's time line, within
#    a second: by the recorded-channel model (channel-probe fill --second)
#    and by the review's page (analysis-cli page), both in a window that
#    starts in the part kept before the kill and in one that starts after
#    the restart, which draw every sample they share at the same time, and
#    by the model over the whole night;
#  - the ventilator's EDF export holds each such part from the second it
#    arrived, within a second, on the night's clock, after a "Data gap";
#  - every stored second of each part is drawn by both in every window that
#    holds it: over the whole night, and in windows that end in, start in
#    and span the last second of a part, the night's last among them;
#  - once the ventilator left, another one (serial ESIM00000002) connects
#    to the continued night: one alarm naming both serials, its packets
#    counted as not recorded (lostwrite), its link left open, nothing of it
#    in the night's ventilator recording, acq-headless exits 3.
# By hand, longer: SPEED=1 NIGHT=900 RESTARTS=4 (real time, a night of at
# least 15 minutes, killed four times, each some seconds after the
# ventilator's recording last reached the disk); KEEP_WORK=1 keeps the folder.
# Usage: ventilator-restart-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
speed=${SPEED:-2} night_end=${NIGHT:-85} restarts=${RESTARTS:-1}
# Both ports outlive each killed listener: the recorder and the ventilator
# call them again until the restarted program listens there. A port 0 got
# would lie in the ephemeral range, where such a call may be given it as its
# own end; free_port draws below that range.
{ read -r port; read -r vent_port; } < <(free_port 2)
record() { # LOG ARGS...
  local log=$1
  shift
  "$bin/acq-headless" --out "$work/night" --model j8pro --recorder-port "$port" --ventilator-port "$vent_port" \
    --vtlt-key "$keys/test-public.pem" "$@" >"$work/$log.out" 2>"$work/$log.log" &
}
ventilator() { # LOG SERIAL DURATION
  "$bin/ventilator" --tcp "127.0.0.1:$vent_port" --key-file "$keys/test-private.pem" --speed "$speed" \
    --serial "$2" --duration "$3" --reconnect-after 300 >"$work/$1.out" 2>"$work/$1.log" &
}
size() { stat -L -c %s "$1" 2>/dev/null || echo 0; }
# The night's second now, by the clock the simulators play at.
night_now() { python3 -c "import time; print(int((time.time() - $started) * $speed))"; }

started=$(python3 -c 'import time; print(time.time())')
record run-0 --idle-exit 60000
acq=$!
listen_ports "$work/run-0.log" run-0
"$bin/vy7-recorder" --model j8pro --speed "$speed" --duration $((night_end + 300)) --reconnect-after 500 \
  --tcp "127.0.0.1:$port" >/dev/null 2>"$work/rec.log" &
rec=$!
# The night's ventilator, until 20 s before the night's end.
ventilator vent ESIM00000001 $((night_end + 300))
vent=$!

# Each kill once the disk holds the ventilator's part since the last start
# (its write buffer is 32 s) and the night's, a later one up to 20 s of the
# night after that; a later kill needs a minute of the night left.
main="$work/night/PC_RawData"
held=512 kills=0 last=run-0
for k in $(seq "$restarts"); do
  for _ in $(seq $((2400 / speed + 600))); do
    [ "$(size "$main/Vtlt_RawData/Signal.time")" -gt "$held" ] && [ "$(size "$main/Signal.time")" -gt 512 ] && break
    sleep 0.05
  done
  [ "$(size "$main/Vtlt_RawData/Signal.time")" -gt "$held" ] || fail "nothing more of the ventilator reached the disk"
  # Later kills at various places.
  [ "$k" = 1 ] || sleep "$(python3 -c "import random; print(round(random.uniform(0, 20) / $speed, 2))")"
  if [ "$k" -gt 1 ] && [ "$(night_now)" -gt $((night_end - 60)) ]; then
    echo "restarted $((k - 1)) times: the night ends too soon for more"
    break
  fi
  echo "killed at night second $(night_now)"
  kills=$k
  kill -9 "$acq"
  wait "$acq" 2>/dev/null
  held=$(size "$main/Vtlt_RawData/Signal.time")
  sleep 1
  record run-$k --idle-exit 60000
  acq=$!
  last=run-$k
done
# Each step waits for the one before, however long a loaded machine takes:
# the night's ventilator rejoins and stays 24 s of the night (longer nights
# until 20 s before their end), then leaves; another one calls and is
# refused, and the night ends 12 s of the night later.
wait_for() { # TEXT LOG
  for _ in $(seq 1200); do grep -q "$1" "$work/$2.log" && return 0; sleep 0.05; done
  fail "no \"$1\" in $2.log"
}
in_night() { sleep "$(python3 -c "print(max(0, ($1) / $speed))")"; }
wait_for 'ventilator connected' "$last"
in_night 24
in_night "$night_end - 20 - $(night_now)"
kill "$vent"
wait "$vent" 2>/dev/null
ventilator other ESIM00000002 120
other=$!
wait_for 'is not the expected' "$last"
in_night 12
kill -INT "$acq"
wait "$acq"
rc=$?
kill "$rec" "$other" 2>/dev/null
wait "$rec" "$other" 2>/dev/null
echo "restarted: $(grep '^ventilator ' "$work/$last.out")"
grep -q 'night continued' "$work/$last.log" || fail "the restarted acquisition did not continue the night"

# Another ventilator: one alarm naming both serials, its packets counted, exit 3.
[ "$rc" = 3 ] || fail "acq-headless exit $rc with another ventilator refused"
[ "$(grep -c ALARM "$work/$last.log")" = 1 ] || fail "not one alarm: $(grep -A1 ALARM "$work/$last.log")"
grep -A1 ALARM "$work/$last.log" | grep -q "A second ventilator called and is NOT recorded" ||
  fail "the alarm: $(grep -A1 ALARM "$work/$last.log")"
grep -A1 ALARM "$work/$last.log" | tail -n 1 | grep 'ESIM00000001' | grep -q 'ESIM00000002' ||
  fail "the alarm does not name both serials: $(grep -A1 ALARM "$work/$last.log")"
read -r packets lostwrite < <(sed -n 's/^ventilator packets=\([0-9]*\) lost=[0-9]* lostwrite=\([0-9]*\)$/\1 \2/p' \
  "$work/$last.out")
[ -n "${packets:-}" ] && [ "$packets" -ge 10 ] && [ "$lostwrite" -ge 5 ] ||
  fail "the packets: $(grep '^ventilator' "$work/$last.out")"
# Its link stays open: it connects once, and is logged once.
[ "$(grep -c '^connected$' "$work/other.out")" = 1 ] || fail "the other ventilator's link: $(grep -v '^received' "$work/other.out")"
[ "$(grep -c 'is not the expected' "$work/$last.log")" = 1 ] ||
  fail "not one log line: $(grep 'is not the expected' "$work/$last.log")"
echo "another ventilator: one alarm naming both serials, $lostwrite packets not recorded, exit 3"

# Where each part after a restart arrived, on the night's time line: the
# night's seconds that arrived (not those filled while it was away) say which
# of its device times the computer's clock read.
main="$(sed -n 's/^record=//p' "$work/$last.out")/PC_RawData"
vent_dir="$main/Vtlt_RawData"
python3 - "$main" "$vent_dir" "$kills" "$packets" >"$work/where.out" <<'PY' || fail "the ventilator's index: $(cat "$work/where.out")"
import bisect, datetime, os, struct, sys
main, vent, kills, packets = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def read(folder):
    data = open(folder + '/Signal.time', 'rb').read()
    y, mo, d, hh, mi, ss = struct.unpack_from('<HBBBBB', data, 216)
    entries = [struct.unpack_from('<ii', data, i) for i in range(512, len(data) - 7, 8)]
    return datetime.datetime(y, mo, d, hh, mi, ss), entries
main_start, night = read(main)
vent_start, own = read(vent)
filled = set()
if os.path.exists(main + '/Signal.fill'):
    for line in open(main + '/Signal.fill'):
        first, count = map(int, line.split())
        filled.update(range(first, first + count))
night = [(d, l) for d, l in night if d not in filled]
shift = (vent_start - main_start).total_seconds() * 1000
locals_ = [l for _, l in night]
def on_night(local):
    # Between the two seconds that arrived around it, else on from the one before.
    i = bisect.bisect_left(locals_, local)
    if 0 < i < len(night):
        (d0, l0), (d1, l1) = night[i - 1], night[i]
        if d1 == d0 + 1 and l1 > l0:
            return d0 * 1000 + (local - l0) * 1000 / (l1 - l0)
    d0, l0 = night[max(i - 1, 0)]
    return d0 * 1000 + local - l0
assert len(own) >= packets + 20, ('the index holds', len(own), 'seconds for', packets, 'after the last restart')
lead = [on_night(l + shift) - d * 1000 for d, l in own]
# The restarts: the largest gaps between two arrivals.
cuts = sorted(sorted(range(1, len(own)), key=lambda i: own[i][1] - own[i - 1][1])[-kills:])
for i in cuts:
    jump = lead[i] - lead[i - 1]
    assert jump >= 1000, ('its numbers went on while away', own[i - 1], own[i], jump)
    print(round(on_night(own[i][1] + shift)), round(on_night(own[i - 1][1] + shift)) + 1000, round(jump))
PY
[ "$(wc -l <"$work/where.out")" = "$kills" ] || fail "not $kills restarts in the ventilator's index: $(cat "$work/where.out")"

# For each restart the recorded-channel model and the review's page: a
# window from the part kept before the kill, and one from after the restart;
# and the model over the whole night.
guid=$(sed -n 's/^guid=//p' "$work/$last.out")
"$bin/analysis-cli" new-analysis --root "$work/night" --case "$guid" --name Default >"$work/analysis.out" ||
  fail "new-analysis: $(cat "$work/analysis.out")"
page() { # OUT FROM TO: the review's axis lies 2 s before the device time.
  "$bin/analysis-cli" page --root "$work/night" --case "$guid" --name Default --pos $(($2 / 1000 - 2)) \
    --len $((($3 - $2) / 1000)) --width 1920 --channel 65 --points >"$work/$1" || fail "analysis-cli page: $(cat "$work/$1")"
}
probe() { # OUT FROM TO
  "$bin/channel-probe" fill "$main" "$2" "$3" --code 65 --rate 25 --second "$vent_dir" --points >"$work/$1" ||
    fail "channel-probe: $(cat "$work/$1")"
}
recorded=$(sed -n 's/^recorder seconds=\([0-9]*\).*/\1/p' "$work/$last.out")
probe probe-night.out 0 $(((recorded + 10) * 1000))
k=0
while read -r arrived pre_end lead_jump; do
  k=$((k + 1))
  echo "restart $k: the part after it arrived at ${arrived} ms of the night (the one before it ended at" \
    "${pre_end} ms); its numbers stood still for ${lead_jump} ms"
  w1_from=$((pre_end - 6000)) w1_to=$((arrived + 14000))
  w2_from=$((arrived + 3000)) w2_to=$((arrived + 18000))
  probe probe-$k-1.out "$w1_from" "$w1_to"
  probe probe-$k-2.out "$w2_from" "$w2_to"
  page page-$k-1.out "$w1_from" "$w1_to"
  page page-$k-2.out "$w2_from" "$w2_to"
  python3 - "$work" "$k" "$arrived" <<'PY' || fail "the part after restart $k is not drawn where it arrived"
import sys
work, k, arrived = sys.argv[1], sys.argv[2], int(sys.argv[3])
def points(name):
    out = []
    for line in open('%s/%s' % (work, name)):
        f = line.split()
        if f and f[0] == 'point':
            out.append((int(f[1]), int(f[2])))
        elif len(f) == 3 and f[0].lstrip('-').isdigit():
            out.append((int(f[0]) + 2000, int(f[1])))
    return sorted(out)
def after_gap(drawn, near):
    # The first sample after a gap of 2 s or more, the one nearest `near`.
    firsts = [drawn[i][0] for i in range(1, len(drawn)) if drawn[i][0] - drawn[i - 1][0] >= 2000]
    assert firsts, 'no gap before the part after the restart'
    return min(firsts, key=lambda t: abs(t - near))
whole = points('probe-night.out')
first = after_gap(whole, arrived)
assert abs(first - arrived) <= 1000, ('over the whole night drawn at', first, 'arrived at', arrived)
print('  over the whole night the recorded-channel model draws it from %d ms (%+d ms)' % (first, first - arrived))
for name, what in (('probe', 'the recorded-channel model'), ('page', "the review's page")):
    before, after = points('%s-%s-1.out' % (name, k)), points('%s-%s-2.out' % (name, k))
    if name == 'page':
        # The review draws its last value on to the end of that second: no sample.
        before, after = before[:-1], after[:-1]
    assert before and after, (name, len(before), len(after))
    first = after_gap(before, arrived)
    assert abs(first - arrived) <= 1000, (name, 'drawn at', first, 'arrived at', arrived)
    # Both windows draw each sample they share at the same time.
    drawn = dict(before)
    shared = [(t, v) for t, v in after if t in drawn]
    assert len(shared) >= 25 * 8, (name, 'samples drawn at the same times in both windows', len(shared))
    assert all(drawn[t] == v for t, v in shared), (name, [(t, v, drawn[t]) for t, v in shared if drawn[t] != v][:5])
    print('  %s: from %d ms (%+d ms off its arrival) in a window from before the kill; %d samples the same in both'
          ' windows' % (what, first, first - arrived, len(shared)))
PY
done <"$work/where.out"

# Every stored second of each part drawn in every window that holds it:
# over the whole night each part of the model's and of the review's drawing
# holds 25 samples for each of its stored seconds, and windows that end in,
# start in and span the last second of a part (the night's last among them)
# draw every sample the whole night draws in them, at the same times.
page page-night.out 2000 $(((recorded + 10) * 1000))
python3 - "$work/probe-night.out" >"$work/ends.out" <<'PY' || fail "the parts' ends: $(cat "$work/ends.out")"
import sys
drawn = sorted((int(f[1]), int(f[2])) for f in (l.split() for l in open(sys.argv[1])) if f and f[0] == 'point')
parts = []
for t, v in drawn:
    if not parts or t - parts[-1][-1] > 100:
        parts.append([])
    parts[-1].append(t)
for part in parts:
    # Its last second begins 960 ms before its last sample; the windows in whole seconds.
    last = part[-1] - 960
    end, start = last - last % 1000 + 1000, last + (-last) % 1000
    print('ending', end - 20000, end)
    print('starting', start, start + 20000)
    print('spanning', end - 10000, end + 10000)
PY
n=0
while read -r what from to; do
  n=$((n + 1))
  probe "end-$n.out" "$from" "$to"
  page "end-$n-page.out" "$from" "$to"
  echo "$what $from $to end-$n.out end-$n-page.out" >>"$work/ends-drawn.out"
done <"$work/ends.out"
python3 - "$work" "$vent_dir/Signal.time" <<'PY' || fail "a stored second of a part is not drawn"
import os, sys
work, index = sys.argv[1], sys.argv[2]
stored = (os.path.getsize(index) - 512) // 8
def points(name):
    out = {}
    for line in open('%s/%s' % (work, name)):
        f = line.split()
        if f and f[0] == 'point':
            out[int(f[1])] = int(f[2])
        elif len(f) == 3 and f[0].lstrip('-').isdigit():
            out[int(f[0]) + 2000] = int(f[1])
    return out
night = {'probe': points('probe-night.out'), 'page': points('page-night.out')}
# The review draws its last value on to the end of that second: no sample.
night['page'].pop(max(night['page']))
for kind, drawn in night.items():
    assert len(drawn) == 25 * stored, (kind, len(drawn), 'samples over the night for', stored, 'stored seconds')
for line in open(work + '/ends-drawn.out'):
    what, start, end, probe, page = line.split()
    for kind, name in (('probe', probe), ('page', page)):
        window = points(name)
        missing = [(t, v) for t, v in night[kind].items() if int(start) <= t < int(end) and window.get(t) != v]
        assert not missing, (kind, 'window', what, start, end, 'misses', len(missing), missing[:3])
print('every stored second drawn: %d samples over the night in both views, and in %d windows about the parts\' ends'
      % (25 * stored, sum(1 for _ in open(work + '/ends-drawn.out'))))
PY

# The ventilator's EDF: each part after a restart from where it arrived.
edf_export edf "$vent_dir"
edf_export edf-night "$main"
python3 - "$work/edf-night.out" "$work/edf.out" "$work/where.out" <<'PY' || fail "the ventilator's EDF"
import sys, datetime
def start(path):
    line = next(l for l in open(path) if l.startswith('start '))
    return datetime.datetime.strptime(line.split(None, 1)[1].strip(), '%Y-%m-%d %H:%M:%S.%f')
night, vent = start(sys.argv[1]), start(sys.argv[2])
# Both files leave out their first 2 s: the night's starts at its device second 2.
gaps = [l.split(None, 3) for l in open(sys.argv[2]) if l.startswith('annotation ') and 'Data gap' in l]
ends = [2000 + (vent - night).total_seconds() * 1000 + int(g[1]) + int(g[2]) for g in gaps]
for line in open(sys.argv[3]):
    arrived = int(line.split()[0])
    assert ends, 'no "Data gap" before the part after the restart'
    at = min(ends, key=lambda e: abs(e - arrived))
    assert abs(at - arrived) <= 1000, ('the EDF holds it from', at, 'it arrived at', arrived)
    print('EDF: the part that arrived at %d ms of the night from %d ms (%+d ms), after a "Data gap"'
          % (arrived, at, at - arrived))
PY
echo PASS
