#!/usr/bin/env bash
# The acquisition killed in the middle of a night and started again on the
# same data root while the recorder records on and connects again. A
# 6-minute synthetic J8 Pro night is played at 20 times speed into two
# acq-headless at once: a clean night, and one with the ventilator simulator
# whose acq-headless is killed (SIGKILL) some 140 s into the night and
# started again a second later (20 s of the night). Then:
#  - the rest of the night is in the same study: one case, one record
#    folder, the restarted program continued the night and names its GUID;
#  - nothing the disk held at the kill was written over: every file's bytes
#    up to the whole seconds kept are as they were;
#  - the kill lost no more than the write buffer: of the seconds the killed
#    program had taken into its index (it says each on stderr), at most the
#    write buffer's 32 (and the parts of seconds on their way) are missing
#    from what was kept;
#  - the index runs from 0 without a hole, one stretch filled and marked from
#    the seconds kept to the restart, and every channel equals the clean
#    night's outside it (compare-recordings.py);
#  - the ventilator, which rejoins the restarted program, goes on in the
#    night's ventilator recording: its bytes at the kill kept, every packet
#    of the second program stored after them, the packets the restart cost
#    counted lost; it covers every second the restarted program recorded but
#    those of its own reconnection (2 s of room) and of the night's end (1 s),
#    and the recorded-channel model and the review's page draw its breaths
#    at the end of the night;
#  - a later night from a recorder that still reports the ended night's GUID
#    goes into a study beside it, the ended night's files untouched (sha1),
#    though a lock file nobody holds was put beside it.
# Usage: restart-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
speed=20 night_end=330 write_buffer=32

"$bin/synth-night" --model J8Pro --hours 0.1 --seed 7 --ahi 30 --plmi 30 "$work/night" >/dev/null 2>&1 ||
  fail "synth-night"
# The faulted night's ports outlive its first listener: the recorder and the
# ventilator call them again until the restarted program listens there. A
# port 0 got would lie in the ephemeral range, where such a call may be given
# it as its own end; free_port draws below that range.
{ read -r port; read -r vent_port; } < <(free_port 2)
ventilator=(--ventilator-port "$vent_port" --vtlt-key "$keys/test-public.pem")

record() { # NAME PORT LOG [ARGS...]
  local name=$1 port=$2 log=$3
  shift 3
  "$bin/acq-headless" --out "$work/$name" --model j8pro --recorder-port "$port" --start-timeout 60000 "$@" \
    >"$work/$log.out" 2>"$work/$log.log" &
}
play() { # LOG PORT ARGS...
  local log=$1 port=$2
  shift 2
  "$bin/vy7-recorder" --model j8pro --folder "$work/night" --speed $speed --tcp "127.0.0.1:$port" "$@" \
    >/dev/null 2>"$work/$log.log" &
}

record clean 0 clean --seconds $night_end
acq_clean=$!
record faulted "$port" first --idle-exit 60000 --say-seconds "${ventilator[@]}"
acq_first=$!
listen_ports "$work/clean.log" clean clean_port
listen_ports "$work/first.log" first
# The ventilator stays on through the restart and connects again.
"$bin/ventilator" --tcp "127.0.0.1:$vent_port" --key-file "$keys/test-private.pem" --speed $speed --duration 1200 \
  --reconnect-after 300 >/dev/null 2>"$work/vent.log" &
vent=$!
play rec-clean "$clean_port" --duration 360 --reconnect-after 1000
# The faulted recorder streams on well past the night's end, as a recorder
# does: however long a loaded machine takes to start the acquisition again,
# it finds the recorder still there; it is stopped once the night ended.
play rec "$port" --duration 1200 --reconnect-after 500
rec=$!

# Killed once the disk holds 100 s of the night's index and some 16 s more came.
index="$work/faulted/PC_RawData/Signal.time"
for _ in $(seq 600); do
  [ -f "$index" ] && [ "$(stat -L -c %s "$index")" -ge $((512 + 8 * 100)) ] && break
  sleep 0.05
done
[ "$(stat -L -c %s "$index" 2>/dev/null || echo 0)" -ge $((512 + 8 * 100)) ] || fail "the night did not reach 100 s"
sleep 0.8
kill -9 "$acq_first"
wait "$acq_first" 2>/dev/null
record_dir=$(dirname "$(readlink "$work/faulted/PC_RawData")")
cp -a "$record_dir/PC_RawData" "$work/at-kill"
[ -e "$record_dir/Recording.lock" ] || fail "the kill left no trace of the night being recorded"
sleep 1
record faulted "$port" second --seconds $night_end "${ventilator[@]}"
acq_second=$!

wait "$acq_clean" || fail "clean night: acq-headless exit $?"
wait "$acq_second" || fail "restarted: acq-headless exit $?"
kill "$rec" "$vent" 2>/dev/null
wait "$rec" "$vent" 2>/dev/null
echo "clean:     $(grep '^recorder ' "$work/clean.out")"
echo "restarted: $(grep '^recorder ' "$work/second.out") / $(grep '^ventilator ' "$work/second.out")"
grep -q 'night continued' "$work/second.log" || fail "the restarted acquisition did not continue the night"
guid=$(sed -n 's/^guid=//p' "$work/second.out")
[ "$(basename "$record_dir")" = "$guid" ] || fail "the night went to $guid, not to $(basename "$record_dir")"
[ "$(sed -n 's/^record=//p' "$work/second.out")" = "$record_dir" ] || fail "another record folder"
cases=$("$bin/analysis-cli" cases --root "$work/faulted") || fail "cases: $cases"
[ "$(echo "$cases" | wc -l)" = 1 ] && [ "$(echo "$cases" | cut -d'|' -f1)" = "$guid" ] ||
  fail "not one study: $cases"
[ "$(find "$(dirname "$record_dir")" -mindepth 1 -maxdepth 1 -type d | wc -l)" = 1 ] || fail "a second record folder"
[ ! -e "$record_dir/Recording.lock" ] || fail "the night's end left its lock"

# Night second of each recording's first second.
s0_clean=$(night_start "$work/clean")
s0=$(night_start "$work/faulted")
# The last second the killed program took into its index before it died.
reached=$(sed -n 's/^acq-headless: second //p' "$work/first.log" | tail -n 1)
[ -n "$reached" ] || fail "the killed program recorded no second"
python3 - "$work/at-kill" "$record_dir/PC_RawData" "$reached" "$night_end" $write_buffer <<'PY' || fail "the continued night"
import os, struct, sys
before, after, reached, night_end, write_buffer = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
def bytes_per_second(data):
    return struct.unpack_from('<H', data, 100)[0] * data[102]
# The whole seconds every channel file held at the kill: what an append keeps.
kept = min((os.path.getsize(os.path.join(before, f)) - 512) // bytes_per_second(open(os.path.join(before, f), 'rb').read(512))
           for f in os.listdir(before) if f.startswith('Signal') and f.endswith('.dat'))
for name in sorted(os.listdir(before)):
    if not name.startswith('Signal') or name == 'SignalCfg.kxft':
        continue
    old = open(os.path.join(before, name), 'rb').read()
    new = open(os.path.join(after, name), 'rb').read()
    if name == 'Signal.time':
        # The continued night's clean end marks it ended in the time head (byte 246), as the kill had not.
        assert old[246] == 0 and new[246] == 1, ('the end mark', old[246], new[246])
        new = new[:246] + old[246:247] + new[247:]
    size = min(len(old), 512 + kept * (8 if name == 'Signal.time' else bytes_per_second(old)))
    assert new[:size] == old[:size], f'{name} was written over'
data = open(after + '/Signal.time', 'rb').read()[512:]
index = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert index == list(range(len(index))) and len(index) >= night_end - 4, ('the index', len(index), index[-3:])
fills = [tuple(int(x) for x in l.split()) for l in open(after + '/Signal.fill')]
assert len(fills) == 1, fills
first, count = fills[0]
assert first == kept, ('the filler starts after the seconds kept', first, kept)
# What the channels' write buffers held is all a kill may lose: their 32 s,
# the part of a second their last flush left (only whole seconds are kept),
# and the last second, whose samples come a batch after its status packet.
lost = reached + 1 - kept
assert 0 <= lost <= write_buffer + 2, ('the kill lost more than the write buffer', reached, kept)
print(f'kept {kept} s of the {reached + 1} s recorded before the kill ({lost} s lost); {count} s filled to the restart')
PY
python3 "$here/compare-recordings.py" "$work/clean/PC_RawData" "$record_dir/PC_RawData" "$s0_clean" "$s0" 2 60 $night_end \
  >"$work/compare.out" || fail "the continued night differs from the clean one: $(grep -v 'differ 0' "$work/compare.out")"
[ "$(grep -c '^channel .* differ 0' "$work/compare.out")" = 27 ] || fail "not every channel compared: $(cat "$work/compare.out")"
echo "27 channels equal to the clean night's outside the loss"
stored=$(sed -n 's/^recorder seconds=\([0-9]*\).*/\1/p' "$work/second.out")
duration=$(sqlite3 "$work/faulted/documents/Kestrov Files/SysDB" "select Duration from PatientBasicInfo")
[ "$duration" = "$(python3 -c "s=$stored-1; print('%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60))")" ] ||
  fail "the study's duration is $duration for $stored s"

# The ventilator rejoined the continued night and went on in its recording.
grep -q 'ventilator connected' "$work/second.log" || fail "the ventilator did not rejoin"
! grep -q 'ALARM' "$work/second.log" || fail "an alarm: $(grep -A1 ALARM "$work/second.log")"
read -r packets lost < <(sed -n 's/^ventilator packets=\([0-9]*\) lost=\([0-9]*\) lostwrite=0$/\1 \2/p' "$work/second.out")
[ -n "${packets:-}" ] && [ "$packets" -ge 1 ] && [ "$lost" -ge 1 ] ||
  fail "the rejoined ventilator: $(grep '^ventilator' "$work/second.out")"
# The seconds the restarted program took from the recorder itself follow the
# ones kept and filled.
read -r filled_from filled < "$record_dir/PC_RawData/Signal.fill"
python3 - "$work/at-kill/Vtlt_RawData" "$record_dir/PC_RawData/Vtlt_RawData" "$packets" \
  "$record_dir/PC_RawData" $((filled_from + filled)) <<'PY' || fail "the ventilator's recording"
import os, struct, sys
before, after, packets, recorder, restarted = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
def index(folder):
    data = open(folder + '/Signal.time', 'rb').read()[512:]
    return [struct.unpack_from('<ii', data, i) for i in range(0, len(data) - 7, 8)]
per_second = {'Signal1.dat': 50, 'Signal2.dat': 50, 'Signal3.dat': 2, 'Signal.time': 8}
kept = min((os.path.getsize(os.path.join(before, f)) - 512) // n for f, n in per_second.items())
assert kept > 0, 'nothing of the ventilator reached the disk before the kill'
for name, n in per_second.items():
    old = open(os.path.join(before, name), 'rb').read()
    new = open(os.path.join(after, name), 'rb').read()
    size = min(len(old), 512 + kept * n)
    assert new[:size] == old[:size], f'{name} was written over'
    assert len(new) == 512 + (kept + packets) * n, (name, len(new), kept, packets)
# Device seconds (the packets' numbers from the first stored) and local ms.
entries = index(after)
device = [d for d, _ in entries]
assert device == sorted(set(device)), 'the device times do not rise'
jumps = [(a, b) for a, b in zip(device, device[1:]) if b - a > 1]
assert len(jumps) == 1 and jumps[0][0] == device[kept - 1], ('one gap, at the restart', jumps[:5], kept)
# It covers what the restarted program recorded but for its own reconnection.
# Both indexes carry the arrival times (ms after their own recording's local
# start, whole seconds in their time heads): the seconds the restarted
# program recorded before the ventilator's first packet after the restart,
# or after its last, are what the ventilator missed. Its reconnection may
# take its 300-ms pause before it calls again and its handshake, with room
# for a loaded machine: 2 s. Its last packet comes with the recorder's last
# seconds; 1 s of room. In between every recorded second has its packet (3 %
# and 2 packets of room for the two simulators' own clocks).
import datetime
RECONNECT_MS, END_MS = 2000, 1000
def local_start(folder):
    head = open(folder + '/Signal.time', 'rb').read(512)
    year = struct.unpack_from('<H', head, 216)[0]
    return datetime.datetime(year, *head[218:223])
shift = int((local_start(after) - local_start(recorder)).total_seconds() * 1000)
own = [ms for _, ms in index(recorder)[restarted:]]
vent = [ms + shift for _, ms in entries[kept:]]
assert own and len(vent) == packets, ('the restarted program recorded nothing', len(own), len(vent))
before_vent = sum(1 for ms in own if ms < vent[0])
after_vent = sum(1 for ms in own if ms > vent[-1])
covered = len(own) - before_vent - after_vent
print(f'the ventilator: {kept} packets kept at the kill, {packets} stored after them for the {len(own)} s the '
      f'restarted program recorded: {before_vent} s ({vent[0] - own[0]} ms) before it rejoined, {after_vent} s after '
      f'its last')
assert vent[0] - own[0] <= RECONNECT_MS, ('the ventilator rejoined late', vent[0] - own[0], 'ms')
assert own[-1] - vent[-1] <= END_MS, ('the ventilator ended early', own[-1] - vent[-1], 'ms')
assert packets >= 0.97 * covered - 2, ('packets missing while it was connected', packets, covered)
PY
from=$(( (night_end - 60) * 1000 )) to=$(( night_end * 1000 ))
"$bin/channel-probe" fill "$record_dir/PC_RawData" "$from" "$to" --code 65 --rate 25 \
  --second "$record_dir/PC_RawData/Vtlt_RawData" >"$work/probe.out" || fail "channel-probe: $(cat "$work/probe.out")"
awk '/^values/ { exit !($2 < -250 && $3 > 250) }' "$work/probe.out" ||
  fail "the recorded-channel model draws no breath at the night's end: $(cat "$work/probe.out")"
"$bin/analysis-cli" new-analysis --root "$work/faulted" --case "$guid" --name Default >"$work/analysis.out" ||
  fail "new-analysis: $(cat "$work/analysis.out")"
"$bin/analysis-cli" page --root "$work/faulted" --case "$guid" --name Default --pos $((night_end - 62)) --len 60 \
  --width 1920 --channel 65 --points >"$work/page.out" || fail "analysis-cli page: $(cat "$work/page.out")"
awk 'NF == 3 && $2 < -250 { low = 1 } NF == 3 && $2 > 250 { high = 1 } END { exit !(low && high) }' "$work/page.out" ||
  fail "the review draws no breath at the night's end"
echo "the rejoined ventilator's breaths are drawn at the night's end"

# A later night from a recorder that still holds the ended night's patient,
# with a lock file nobody holds put beside the ended night, as a killed
# night's would be: the ended night is not continued.
sums() { (cd "$1" && find . -type f -exec sha1sum {} + | sort); }
touch "$record_dir/Recording.lock"
sums "$record_dir" >"$work/ended.sha1"
record faulted 0 third --seconds 30
acq_third=$!
listen_ports "$work/third.log" third third_port
play rec-third "$third_port" --guid "$guid" --duration 60
wait "$acq_third" || fail "third night: acq-headless exit $?"
grep -q 'recorded beside' "$work/third.log" || fail "the third night was not put beside the ended one"
third=$(sed -n 's/^record=//p' "$work/third.out")
[ -n "$third" ] && [ "$third" != "$record_dir" ] && [ "$(dirname "$third")" = "$(dirname "$record_dir")" ] ||
  fail "the third night's folder: $third"
sums "$record_dir" | diff -q - "$work/ended.sha1" >/dev/null || fail "the ended night's files changed"
[ "$("$bin/analysis-cli" cases --root "$work/faulted" | wc -l)" = 2 ] || fail "not two studies"
echo PASS
