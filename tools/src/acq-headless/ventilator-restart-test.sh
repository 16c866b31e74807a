#!/usr/bin/env bash
# A titration night whose acquisition is killed (SIGKILL) and started again
# while the ventilator simulator stays on; the simulator numbers no packet
# while its link is down, as a ventilator need not. Played at twice real
# time (SPEED=1 for real time; the two recordings meet on the computer's
# clock, which speeds up with both simulators): the fault shows at any speed
# the restart takes a few of the ventilator's seconds. Then:
#  - the part of the ventilator after the restart is drawn where its first
#    packet arrived by the computer's clock, on the night's time line, within
#    a second: by the recorded-channel model (channel-probe fill --second)
#    and by the review's page (analysis-cli page), both in a window that
#    starts in the part kept before the kill and in one that starts after
#    the restart, which draw every sample they share at the same time;
#  - the ventilator's EDF export holds that part from the second it arrived,
#    within a second, on the night's clock, after a "Data gap";
#  - once the ventilator left, another one (serial ESIM00000002) connects
#    to the continued night: one alarm naming both serials, its packets
#    counted as not recorded (lostwrite), nothing of it in the night's
#    ventilator recording, acq-headless exits 3.
# Usage: ventilator-restart-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
speed=${SPEED:-2}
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
listening() { for _ in $(seq 300); do grep -q listening "$work/$1.log" 2>/dev/null && return 0; sleep 0.05; done; return 1; }

record first --idle-exit 60000
acq_first=$!
listening first || fail "acq-headless does not listen"
"$bin/vy7-recorder" --model j8pro --speed "$speed" --duration 400 --reconnect-after 500 --tcp "127.0.0.1:$port" \
  >/dev/null 2>"$work/rec.log" &
rec=$!
ventilator vent ESIM00000001 65
vent=$!

# Killed once the disk holds a part of the ventilator's recording (its
# write buffer is 32 s) and of the night's.
main="$work/night/PC_RawData"
for _ in $(seq 1200); do
  [ "$(stat -L -c %s "$main/Vtlt_RawData/Signal.time" 2>/dev/null || echo 0)" -gt 512 ] &&
    [ "$(stat -L -c %s "$main/Signal.time" 2>/dev/null || echo 0)" -gt 512 ] && break
  sleep 0.05
done
[ "$(stat -L -c %s "$main/Vtlt_RawData/Signal.time" 2>/dev/null || echo 0)" -gt 512 ] ||
  fail "nothing of the ventilator reached the disk"
kill -9 "$acq_first"
wait "$acq_first" 2>/dev/null
sleep 1
record second --seconds 85
acq_second=$!
# The night's ventilator goes on until its time is up; then another one calls.
wait "$vent"
ventilator other ESIM00000002 20
other=$!
wait "$acq_second"
rc=$?
kill "$rec" "$other" 2>/dev/null
wait "$rec" "$other" 2>/dev/null
echo "restarted: $(grep '^ventilator ' "$work/second.out")"
grep -q 'night continued' "$work/second.log" || fail "the restarted acquisition did not continue the night"

# Another ventilator: one alarm naming both serials, its packets counted, exit 3.
[ "$rc" = 3 ] || fail "acq-headless exit $rc with another ventilator refused"
[ "$(grep -c ALARM "$work/second.log")" = 1 ] || fail "not one alarm: $(grep -A1 ALARM "$work/second.log")"
grep -A1 ALARM "$work/second.log" | grep -q "The ventilator's curves are NOT being recorded" ||
  fail "the alarm: $(grep -A1 ALARM "$work/second.log")"
grep -A1 ALARM "$work/second.log" | tail -n 1 | grep 'ESIM00000001' | grep -q 'ESIM00000002' ||
  fail "the alarm does not name both serials: $(grep -A1 ALARM "$work/second.log")"
read -r packets lostwrite < <(sed -n 's/^ventilator packets=\([0-9]*\) lost=[0-9]* lostwrite=\([0-9]*\)$/\1 \2/p' \
  "$work/second.out")
[ -n "${packets:-}" ] && [ "$packets" -ge 10 ] && [ "$lostwrite" -ge 5 ] ||
  fail "the packets: $(grep '^ventilator' "$work/second.out")"
# Its link stays open: it connects once, and is logged once.
[ "$(grep -c '^connected$' "$work/other.out")" = 1 ] || fail "the other ventilator's link: $(grep -v '^received' "$work/other.out")"
[ "$(grep -c 'is not the expected' "$work/second.log")" = 1 ] ||
  fail "not one log line: $(grep 'is not the expected' "$work/second.log")"
echo "another ventilator: one alarm naming both serials, $lostwrite packets not recorded, exit 3"

# Where the part after the restart arrived, on the night's time line: the
# night's seconds that arrived (not those filled while it was away) say which
# of its device times the computer's clock read.
main="$(sed -n 's/^record=//p' "$work/second.out")/PC_RawData"
vent_dir="$main/Vtlt_RawData"
python3 - "$main" "$vent_dir" >"$work/where.out" <<'PY' || fail "the ventilator's index: $(cat "$work/where.out")"
import datetime, os, struct, sys
main, vent = sys.argv[1], sys.argv[2]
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
def on_night(local):
    for (d0, l0), (d1, l1) in zip(night, night[1:]):
        if l0 <= local <= l1 and d1 == d0 + 1 and l1 > l0:
            return d0 * 1000 + (local - l0) * 1000 / (l1 - l0)
    before = max((e for e in night if e[1] <= local), key=lambda e: e[1])
    return before[0] * 1000 + local - before[1]
lead = [on_night(l + shift) - d * 1000 for d, l in own]
# The restart: the largest gap between two arrivals.
cut = max(range(1, len(own)), key=lambda i: own[i][1] - own[i - 1][1])
jump = lead[cut] - lead[cut - 1]
assert jump >= 2000, ('its numbers went on while away', own[cut - 1], own[cut], jump)
print(round(on_night(own[cut][1] + shift)), round(on_night(own[cut - 1][1] + shift)) + 1000, round(jump), len(own))
PY
read -r arrived pre_end lead_jump stored <"$work/where.out"
echo "the part after the restart arrived at ${arrived} ms of the night (the one before it ended at ${pre_end} ms);" \
  "its numbers stood still for ${lead_jump} ms"
[ "$stored" -ge $((packets + 20)) ] || fail "the ventilator's index holds $stored seconds for $packets after the restart"

# The recorded-channel model and the review's page: a window from the part
# kept before the kill, and one from after the restart.
w1_from=$((pre_end - 6000)) w1_to=$((arrived + 14000))
w2_from=$((arrived + 3000)) w2_to=$((arrived + 18000))
"$bin/channel-probe" fill "$main" "$w1_from" "$w1_to" --code 65 --rate 25 --second "$vent_dir" --points \
  >"$work/probe-1.out" || fail "channel-probe: $(cat "$work/probe-1.out")"
"$bin/channel-probe" fill "$main" "$w2_from" "$w2_to" --code 65 --rate 25 --second "$vent_dir" --points \
  >"$work/probe-2.out" || fail "channel-probe: $(cat "$work/probe-2.out")"
guid=$(sed -n 's/^guid=//p' "$work/second.out")
"$bin/analysis-cli" new-analysis --root "$work/night" --case "$guid" --name Default >"$work/analysis.out" ||
  fail "new-analysis: $(cat "$work/analysis.out")"
page() { # OUT FROM TO: the review's axis lies 2 s before the device time.
  "$bin/analysis-cli" page --root "$work/night" --case "$guid" --name Default --pos $(($2 / 1000 - 2)) \
    --len $((($3 - $2) / 1000)) --width 1920 --channel 65 --points >"$work/$1" || fail "analysis-cli page: $(cat "$work/$1")"
}
page page-1.out "$w1_from" "$w1_to"
page page-2.out "$w2_from" "$w2_to"
python3 - "$work" "$arrived" <<'PY' || fail "the part after the restart is not drawn where it arrived"
import sys
work, arrived = sys.argv[1], int(sys.argv[2])
def points(name):
    out = []
    for line in open('%s/%s' % (work, name)):
        f = line.split()
        if f and f[0] == 'point':
            out.append((int(f[1]), int(f[2])))
        elif len(f) == 3 and f[0].lstrip('-').isdigit():
            out.append((int(f[0]) + 2000, int(f[1])))
    return sorted(out)
for name, what in (('probe', 'the recorded-channel model'), ('page', "the review's page")):
    before, after = points(name + '-1.out'), points(name + '-2.out')
    if name == 'page':
        # The review draws its last value on to the end of that second: no sample.
        before, after = before[:-1], after[:-1]
    assert before and after, (name, len(before), len(after))
    # In the window from before the kill: the first sample after the restart's gap.
    gap = max(range(1, len(before)), key=lambda i: before[i][0] - before[i - 1][0])
    first = before[gap][0]
    assert before[gap][0] - before[gap - 1][0] >= 2000, (name, 'no gap at the restart', before[gap - 1:gap + 1])
    assert abs(first - arrived) <= 1000, (name, 'drawn at', first, 'arrived at', arrived)
    # Both windows draw each sample they share at the same time.
    drawn = dict(before)
    shared = [(t, v) for t, v in after if t in drawn]
    assert len(shared) >= 25 * 8, (name, 'samples drawn at the same times in both windows', len(shared))
    assert all(drawn[t] == v for t, v in shared), (name, [(t, v, drawn[t]) for t, v in shared if drawn[t] != v][:5])
    print('%s: the part after the restart from %d ms (%+d ms off its arrival), %d samples the same in both windows'
          % (what, first, first - arrived, len(shared)))
PY

# The ventilator's EDF: the part after the restart from where it arrived.
"$bin/plugin-host" edf-export "$vent_dir" "$work/vent.edf" >/dev/null 2>"$work/edf.log" || fail "edf-export"
"$bin/edflib-dump" "$work/vent.edf" >"$work/edf.out" || fail "EDFlib: $(cat "$work/edf.out")"
"$bin/plugin-host" edf-export "$main" "$work/night.edf" >/dev/null 2>"$work/edf-night.log" || fail "edf-export (night)"
"$bin/edflib-dump" "$work/night.edf" >"$work/edf-night.out" || fail "EDFlib: $(cat "$work/edf-night.out")"
python3 - "$work/edf-night.out" "$work/edf.out" "$arrived" <<'PY' || fail "the ventilator's EDF"
import sys, datetime
def start(path):
    line = next(l for l in open(path) if l.startswith('start '))
    return datetime.datetime.strptime(line.split(None, 1)[1].strip(), '%Y-%m-%d %H:%M:%S.%f')
night, vent, arrived = start(sys.argv[1]), start(sys.argv[2]), int(sys.argv[3])
# Both files leave out their first 2 s: the night's starts at its device second 2.
gaps = [l.split(None, 3) for l in open(sys.argv[2]) if l.startswith('annotation ') and 'Data gap' in l]
assert gaps, 'no "Data gap" before the part after the restart'
onset, duration = max(((int(g[1]), int(g[2])) for g in gaps), key=lambda g: g[1])
at = 2000 + (vent - night).total_seconds() * 1000 + onset + duration
assert abs(at - arrived) <= 1000, ('the EDF holds it from', at, 'it arrived at', arrived)
print('EDF: the part after the restart from %d ms of the night (%+d ms off its arrival), after a %d-s "Data gap"'
      % (at, at - arrived, duration // 1000))
PY
echo PASS
