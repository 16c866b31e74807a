#!/usr/bin/env bash
# A night onto a disk that fills, is freed and fills again, met by the other
# programs while it is being recorded. acq-headless records a 400-second J8 Pro
# night at 10 times speed with room for the first two minutes or so of its
# files; at second 220 the disk gets room for about two minutes more:
#  - while the night is recorded, and after its lock file was moved away
#    (the acquisition takes the lock again), the review's tools refuse it as
#    being recorded: analysis-cli delete-case deletes nothing, new-analysis
#    and auto make no analysis, plugin-host edf-export writes no file;
#  - the technician's alarm comes while the night is still being recorded;
#  - the freed room takes the night's later seconds, not filler: the outage is
#    a gap in the time index with no filled second in it;
#  - the night's end reports the seconds the disk refused (lostwrite=), each
#    once, and acq-headless exits 3; the index and every channel file hold the
#    same seconds, and the patient row's duration runs to the last one;
#  - afterwards the study opens with what was written and can be deleted.
# Usage: full-disk-test.sh BIN_DIR
set -u
bin=$1
. "$(dirname "${BASH_SOURCE[0]}")/test-common.sh"

night=400 speed=10
"$bin/acq-headless" --out "$work/root" --model j8pro --recorder-port 0 --seconds $night \
  --disk-bytes 1200000 --disk-free 220:1200000 >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
listen_ports "$work/acq.log" acq port
"$bin/vy7-recorder" --model j8pro --speed $speed --duration $((night + 20)) --tcp "127.0.0.1:$port" \
  >/dev/null 2>"$work/rec.log" &

for _ in $(seq 1200); do grep -q 'patient stored' "$work/acq.log" && break; sleep 0.1; done
grep -q 'patient stored' "$work/acq.log" || fail "the night did not start"
guid=$("$bin/analysis-cli" cases --root "$work/root" | cut -d'|' -f1)
[ -n "$guid" ] || fail "the night is not listed"

# While it is recorded: nothing deleted, nothing analysed, nothing exported.
# The four tries run at once, so that a loaded machine, which slows each
# program's start, still meets the night before its end.
kill -0 "$acq" 2>/dev/null || fail "the night ended before the refusals were tried"
record=$(dirname "$(readlink "$work/root/PC_RawData")")
# Its lock file moved away first: the acquisition takes the lock again at
# the night's next second, so the tries still meet the night held.
mv "$record/Recording.lock" "$work/moved.lock" || fail "the night holds no lock file"
for _ in $(seq 600); do grep -q 'the night holds it again' "$work/acq.log" && break; sleep 0.05; done
grep -q 'the night holds it again' "$work/acq.log" || fail "the moved lock was not taken again"
[ -f "$record/Recording.lock" ] || fail "the lock taken again has no file"
"$bin/analysis-cli" delete-case --root "$work/root" --guid "$guid" >"$work/delete.out" 2>&1 &
delete=$!
"$bin/analysis-cli" new-analysis --root "$work/root" --case "$guid" --name Default >"$work/new.out" 2>&1 &
new=$!
"$bin/analysis-cli" auto --root "$work/root" --case "$guid" --name Default --job all >"$work/auto.out" 2>&1 &
auto=$!
"$bin/plugin-host" edf-export "$record/PC_RawData" "$work/night.edf" >"$work/export.out" 2>&1 &
edf=$!
wait $delete && fail "a night being recorded was deleted"
wait $new && fail "an analysis was made of a night being recorded"
wait $auto && fail "a night being recorded was analysed"
wait $edf && fail "a night being recorded was exported"
grep -q 'being recorded' "$work/delete.out" || fail "delete-case: $(cat "$work/delete.out")"
grep -q 'being recorded' "$work/new.out" || fail "new-analysis: $(cat "$work/new.out")"
grep -q 'being recorded' "$work/auto.out" || fail "auto: $(cat "$work/auto.out")"
grep -q 'being recorded' "$work/export.out" || fail "edf-export: $(cat "$work/export.out")"
[ -f "$record/PersonalDB" ] && [ -f "$record/PC_RawData/Signal.time" ] || fail "the night lost files: $record"
[ ! -e "$work/night.edf" ] || fail "an EDF file of a night being recorded was written"
[ ! -e "$record/Default" ] || fail "an analysis folder was made"
python3 - "$record/PersonalDB" <<'PY' || fail "an analysis row was made"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
if db.execute("select count(*) from sqlite_master where name = 'AnalysisData'").fetchone()[0]:
    assert db.execute('select count(*) from AnalysisData').fetchone()[0] == 0
PY

# The alarm comes while the night still runs.
for _ in $(seq 600); do grep -q 'ALARM' "$work/acq.log" && break; kill -0 "$acq" 2>/dev/null || break; sleep 0.05; done
grep -q 'ALARM The night cannot be written to the disk' "$work/acq.log" || fail "no alarm of the full disk"

wait "$acq"
rc=$?
# Read from the log's order, not from whether the process still runs when we
# look: a loaded machine may finish the 40-s replay before this check is reached.
alarm=$(grep -n 'ALARM The night cannot be written' "$work/acq.log" | head -n 1 | cut -d: -f1)
settle=$(grep -n 'SettleRecording' "$work/acq.log" | head -n 1 | cut -d: -f1)
[ -n "$settle" ] || fail "the night's end does not say what the disk refused"
[ "$alarm" -lt "$settle" ] || fail "the alarm came only at the night's end"
[ "$rc" = 3 ] || fail "acq-headless exit $rc, not 3 (a night the disk refused in part)"
line=$(grep '^recorder ' "$work/acq.out")
echo "$line"
grep 'ALARM' "$work/acq.log" | head -n 2
[ ! -e "$record/Recording.lock" ] || fail "the night's end left its lock"
grep -q 'ALARM The disk takes the recording again' "$work/acq.log" || fail "no alarm of the disk taking the night again"
python3 - "$record/PC_RawData" "$line" "$night" >"$work/index.out" <<'PY' || fail "the recording on the full disk"
import os, re, struct, sys
folder, line, night = sys.argv[1], sys.argv[2], int(sys.argv[3])
stored = int(re.search(r'seconds=(\d+)', line).group(1))
lost = int(re.search(r'lostwrite=(\d+)', line).group(1))
assert lost > 0 and 60 <= stored <= 360, line
assert stored + lost == night, ('every second of the night is stored or reported lost, once', line)
data = open(folder + '/Signal.time', 'rb').read()[512:]
index = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert len(index) == stored, ('the index', len(index), stored)
# The stored seconds: from 0 up to the full disk, then after the freed room.
gaps = [(a, b) for a, b in zip(index, index[1:]) if b != a + 1]
assert len(gaps) == 1, ('one gap, where the disk refused the night', gaps)
(before, after), = gaps
assert index == list(range(before + 1)) + list(range(after, index[-1] + 1)), 'the index runs on after the gap'
assert after >= 220 and index[-1] - after >= 30, ('the freed room took the later seconds', before, after, index[-1])
filled = []
if os.path.exists(folder + '/Signal.fill'):
    filled = [tuple(map(int, l.split())) for l in open(folder + '/Signal.fill') if l.strip()]
for first, count in filled:
    assert first + count - 1 <= before or first >= after, ('filler in the gap', first, count, before, after)
print(f'{before + 1} s stored, a gap of {after - before - 1} s, then {index[-1] - after + 1} s; {lost} s lost in all')
print(f'last {index[-1]}')
channels = sorted(f for f in os.listdir(folder) if re.fullmatch(r'Signal\d+\.dat', f))
assert len(channels) == 27, channels
for name in channels:
    with open(os.path.join(folder, name), 'rb') as f:
        head = f.read(512)
        size = 512 + len(f.read())
    bps = struct.unpack_from('<H', head, 100)[0] * head[102]
    assert size == 512 + stored * bps, f'{name} holds {(size - 512) / bps} s, the index {stored} s'
PY
cat "$work/index.out"
stored=$(echo "$line" | sed 's/.*seconds=\([0-9]*\).*/\1/')
last=$(sed -n 's/^last //p' "$work/index.out")

# Afterwards: the study opens with what was written, and can be deleted.
info=$("$bin/recording-probe" info "$record/PC_RawData") || fail "recording-probe: $info"
echo "$info" | grep -qx "seconds $stored" || fail "probe: $info"
duration=$(python3 -c "s=$last; print('%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60))")
[ "$(sqlite3 "$work/root/documents/Kestrov Files/SysDB" "select Duration from PatientBasicInfo")" = "$duration" ] ||
  fail "the patient row's duration is not $duration"
"$bin/analysis-cli" context --root "$work/root" --case "$guid" --name Default >"$work/context.out" 2>&1 ||
  fail "the study does not open: $(cat "$work/context.out")"
grep -qx "seconds=$((last - 2))" "$work/context.out" || fail "context: $(cat "$work/context.out")"
"$bin/analysis-cli" delete-case --root "$work/root" --guid "$guid" >"$work/delete.out" 2>&1 ||
  fail "the ended night cannot be deleted: $(cat "$work/delete.out")"
[ ! -e "$record" ] || fail "the record folder stayed"
echo PASS
