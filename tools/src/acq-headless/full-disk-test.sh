#!/usr/bin/env bash
# A night onto a disk that fills, met by the other programs while it is being
# recorded. acq-headless records a 400-second J8 Pro night at 20 times speed
# with room for the first two minutes or so of its files:
#  - while the night is recorded, the review's tools refuse it as being
#    recorded: analysis-cli delete-case deletes nothing, new-analysis and
#    auto make no analysis;
#  - the technician's alarm comes while the night is still being recorded;
#  - the night's end reports the seconds the disk refused (lostwrite=) and
#    acq-headless exits 3; the index and every channel file hold the same
#    seconds, 0 to N-1 without a hole, and the patient row's duration says so;
#  - afterwards the study opens with what was written and can be deleted.
# Usage: full-disk-test.sh BIN_DIR
set -u
bin=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log "$work"/*.out; do echo "== $f"; tail -n 20 "$f"; done; exit 1; }

night=400
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$bin/acq-headless" --out "$work/root" --model j8pro --recorder-port "$port" --seconds $night \
  --disk-bytes 1200000 >"$work/acq.out" 2>"$work/acq.log" &
acq=$!
for _ in $(seq 300); do grep -q listening "$work/acq.log" && break; sleep 0.1; done
grep -q listening "$work/acq.log" || fail "acq-headless does not listen"
"$bin/vy7-recorder" --model j8pro --speed 20 --duration $((night + 20)) --tcp "127.0.0.1:$port" \
  >/dev/null 2>"$work/rec.log" &

for _ in $(seq 300); do grep -q 'patient stored' "$work/acq.log" && break; sleep 0.1; done
grep -q 'patient stored' "$work/acq.log" || fail "the night did not start"
guid=$("$bin/analysis-cli" cases --root "$work/root" | cut -d'|' -f1)
[ -n "$guid" ] || fail "the night is not listed"

# While it is recorded: nothing deleted, nothing analysed.
kill -0 "$acq" 2>/dev/null || fail "the night ended before the refusals were tried"
"$bin/analysis-cli" delete-case --root "$work/root" --guid "$guid" >"$work/delete.out" 2>&1 &&
  fail "a night being recorded was deleted"
grep -q 'being recorded' "$work/delete.out" || fail "delete-case: $(cat "$work/delete.out")"
"$bin/analysis-cli" new-analysis --root "$work/root" --case "$guid" --name Default >"$work/new.out" 2>&1 &&
  fail "an analysis was made of a night being recorded"
grep -q 'being recorded' "$work/new.out" || fail "new-analysis: $(cat "$work/new.out")"
"$bin/analysis-cli" auto --root "$work/root" --case "$guid" --name Default --job all >"$work/auto.out" 2>&1 &&
  fail "a night being recorded was analysed"
grep -q 'being recorded' "$work/auto.out" || fail "auto: $(cat "$work/auto.out")"
record=$(dirname "$(readlink "$work/root/PC_RawData")")
[ -f "$record/PersonalDB" ] && [ -f "$record/PC_RawData/Signal.time" ] || fail "the night lost files: $record"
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
# look: a loaded machine may finish the 20-s replay before this check is reached.
alarm=$(grep -n 'ALARM The night cannot be written' "$work/acq.log" | head -n 1 | cut -d: -f1)
settle=$(grep -n 'SettleRecording' "$work/acq.log" | head -n 1 | cut -d: -f1)
[ -n "$settle" ] || fail "the night's end does not say what the disk refused"
[ "$alarm" -lt "$settle" ] || fail "the alarm came only at the night's end"
[ "$rc" = 3 ] || fail "acq-headless exit $rc, not 3 (a night the disk refused in part)"
line=$(grep '^recorder ' "$work/acq.out")
echo "$line"
grep 'ALARM' "$work/acq.log" | head -n 2
[ ! -e "$record/Recording.lock" ] || fail "the night's end left its lock"
python3 - "$record/PC_RawData" "$line" "$night" <<'PY' || fail "the recording on the full disk"
import os, re, struct, sys
folder, line, night = sys.argv[1], sys.argv[2], int(sys.argv[3])
stored = int(re.search(r'seconds=(\d+)', line).group(1))
lost = int(re.search(r'lostwrite=(\d+)', line).group(1))
assert lost > 0 and 30 <= stored <= 300, line
assert stored + lost == night, ('every second of the night is stored or reported lost', line)
data = open(folder + '/Signal.time', 'rb').read()[512:]
index = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert index == list(range(stored)), ('the index', len(index), index[-3:])
channels = sorted(f for f in os.listdir(folder) if re.fullmatch(r'Signal\d+\.dat', f))
assert len(channels) == 27, channels
for name in channels:
    with open(os.path.join(folder, name), 'rb') as f:
        head = f.read(512)
        size = 512 + len(f.read())
    bps = struct.unpack_from('<H', head, 100)[0] * head[102]
    assert size == 512 + stored * bps, f'{name} holds {(size - 512) / bps} s, the index {stored} s'
print(f'{stored} s stored in the index and all 27 channel files, {lost} s reported lost')
PY
stored=$(echo "$line" | sed 's/.*seconds=\([0-9]*\).*/\1/')

# Afterwards: the study opens with what was written, and can be deleted.
info=$("$bin/recording-probe" info "$record/PC_RawData") || fail "recording-probe: $info"
echo "$info" | grep -qx "seconds $stored" || fail "probe: $info"
duration=$(python3 -c "s=$stored-1; print('%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60))")
[ "$(sqlite3 "$work/root/documents/Kestrov Files/SysDB" "select Duration from PatientBasicInfo")" = "$duration" ] ||
  fail "the patient row's duration is not $duration"
"$bin/analysis-cli" context --root "$work/root" --case "$guid" --name Default >"$work/context.out" 2>&1 ||
  fail "the study does not open: $(cat "$work/context.out")"
grep -qx "seconds=$((stored - 3))" "$work/context.out" || fail "context: $(cat "$work/context.out")"
"$bin/analysis-cli" delete-case --root "$work/root" --guid "$guid" >"$work/delete.out" 2>&1 ||
  fail "the ended night cannot be deleted: $(cat "$work/delete.out")"
[ ! -e "$record" ] || fail "the record folder stayed"
echo PASS
