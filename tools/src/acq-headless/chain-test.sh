#!/usr/bin/env bash
# The recording road end to end. One synthetic night (40 minutes with
# apneas, hypopneas, desaturations and leg movements) is played at 30 times
# speed by the recorder simulator into two acq-headless at once: a clean
# night, and a night with the ventilator simulator beside it whose link drops
# at 700 s for 60 s and whose recorder stops at 840 s and is started again
# 300 s later. Then:
#  - the clean recording holds the night after the recorder path's
#    conversion (recorder-path-check);
#  - the faulted night's time index only grows, without holes, the lost
#    seconds reported as filled, and every channel equals the clean night's
#    outside the losses (2 s before each, 60 s after: the DC removal's
#    integer averages settle anywhere within their windows' width, so after
#    a loss they may take that long to meet the clean night's again; after
#    the long loss a channel may keep a small offset for the rest of the
#    night, which the comparison takes for the DC removal settling);
#  - analysis-cli auto finds respiratory events, desaturations and leg
#    movements with sensitivity >= 0.9, onsets within 1 s of the truth
#    (median) before, between and after the losses;
#  - the lost time is never scored: no event of any pass starts in it or
#    runs past its start, no epoch mostly lost is sleep, and outside the
#    losses the clean and the faulted night give the same events;
#  - the report figures leave the lost time out: recording and analysed
#    time shorter by it, the time without data said, the sleep time and the
#    indexes per hour on the recorded time only;
#  - the patient row holds the live data source, the recorder and the
#    duration, the titration database a ventilator snapshot;
#  - report-pdf writes the report; plugin-host's EDF export is read back by
#    EDFlib, every second of the night in it and the lost time annotated;
#  - the clean night's R waves lie at the planted beats (median within 8 ms)
#    and its mean pulse transit time is that of the same night written
#    directly by make-study (within 10 ms); its K-complexes and slow eye
#    movements, on an EEG and EOG that went through the DC removal (a
#    high-pass of about 0.5 Hz, which the passes undo), match the planted
#    ones with a sensitivity within 0.03 of that night's, the K-complexes
#    with a PPV of at least 0.95;
#  - the clean recording holds its EEG and EOG at a recorder's 0.0447 uV a
#    step (the simulator sends them so) and keeps the night's physical value
#    per step on every other channel (ECG in uV as the played night), and
#    its EDF export's C4-M1, EOG1-M2, ECG, Flow and SpO2, read by EDFlib, are
#    the night after the recorder path's conversion (RMS and peak-to-peak
#    within 1 %); its ECG and pleth lie at the night's times, so they line
#    up with each other.
# Usage: chain-test.sh BIN_DIR KEY_DIR
set -u
bin=$1 keys=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
speed=30
drop_at=700 drop_ms=60000 stop_at=840 restart_at=1140 night_end=2400

"$bin/synth-night" --model J8Pro --hours 0.6667 --seed 11 --ahi 40 --plmi 40 "$work/night" >/dev/null 2>&1 ||
  fail "synth-night"

record() { # NAME [--ventilator-port 0]
  local name=$1
  shift
  "$bin/acq-headless" --out "$work/$name" --model j8pro --recorder-port 0 "$@" \
    --seconds $((night_end - 10)) --idle-exit 30000 --start-timeout 120000 --vtlt-key "$keys/test-public.pem" \
    >"$work/$name.out" 2>"$work/$name.log" &
}
record clean
acq_clean=$!
record faulted --ventilator-port 0
acq_faulted=$!
listen_ports "$work/clean.log" clean clean_port
listen_ports "$work/faulted.log" faulted faulted_port vent_port

play() { # LOG PORT ARGS...
  local log=$1 port=$2
  shift 2
  "$bin/vy7-recorder" --model j8pro --folder "$work/night" --speed $speed --tcp "127.0.0.1:$port" "$@" \
    >/dev/null 2>"$work/$log.log"
}
"$bin/ventilator" --tcp "127.0.0.1:$vent_port" --key-file "$keys/test-private.pem" --speed $speed \
  --duration $((night_end + 100)) --reconnect-after 1000 >/dev/null 2>"$work/ventilator.log" &
play rec-clean "$clean_port" --duration $night_end --reconnect-after 1000 &
# The faulted recorder: a lost link, then a restart in the middle of the night
# once the PC's clock, too, has seen the time it was off. The restarted
# recorder still holds the night's patient, and so reports its GUID.
night_guid=6A1D3C5E-7F80-4B12-9C34-56789ABCDEF0
(
  play rec-faulted-1 "$faulted_port" --guid $night_guid --duration $stop_at --disconnect-at $((drop_at * 1000)) \
    --reconnect-after $drop_ms
  sleep "$(awk -v s=$((restart_at - stop_at)) -v x=$speed 'BEGIN { print s / x }')"
  play rec-faulted-2 "$faulted_port" --guid $night_guid --start-at $restart_at --duration $((night_end - restart_at)) \
    --reconnect-after 1000
) &

wait "$acq_clean" || fail "clean night: acq-headless exit $?"
wait "$acq_faulted" || fail "faulted night: acq-headless exit $?"
echo "clean:   $(grep '^recorder ' "$work/clean.out")"
echo "faulted: $(grep '^recorder ' "$work/faulted.out") / $(grep '^ventilator ' "$work/faulted.out")"
grep -qE '^ventilator packets=[0-9]{4,} ' "$work/faulted.out" || fail "the ventilator was not recorded"
guid=$(sed -n 's/^guid=//p' "$work/faulted.out")
rec=$(sed -n 's/^record=//p' "$work/faulted.out")
clean_guid=$(sed -n 's/^guid=//p' "$work/clean.out")
clean_rec=$(sed -n 's/^record=//p' "$work/clean.out")
[ -d "$rec/PC_RawData" ] && [ -d "$clean_rec/PC_RawData" ] || fail "no record folders: $rec $clean_rec"

# The clean recording is the night after the recorder path's conversion, in
# the night's units (the same physical value per step as the played night).
mkdir -p "$work/truth"
"$bin/recorder-path-check" "$work/night" "$clean_rec/PC_RawData" --physical "$work/truth" >"$work/path-check.out" ||
  fail "the clean recording is not the night after the conversion: $(grep -vE 'mismatched 0 step [^ ]+$' "$work/path-check.out")"
# Its EEG and EOG at a recorder's resolution: 0.0447 uV a step or finer.
python3 - "$clean_rec/PC_RawData" <<'PY' || fail "the EEG and EOG are stored coarser than a recorder's 0.0447 uV"
import glob, struct, sys
codes = {770, 1025, 1282, 1537, 1794, 2049, 6402, 6913, 2306, 2562}
steps = {}
for name in glob.glob(sys.argv[1] + '/Signal*.dat'):
    with open(name, 'rb') as f:
        head = f.read(512)
    code = struct.unpack_from('<I', head, 96)[0]
    if code in codes:
        coef, zoom = struct.unpack_from('<dd', head, 104)
        steps[code] = coef * zoom
assert len(steps) == len(codes) and all(0 < s <= 0.0447 + 1e-9 for s in steps.values()), steps
print('EEG and EOG stored at', ', '.join('%g' % s for s in sorted(set(steps.values()))), 'uV a step')
PY

# Night second of each recording's first second.
s0_clean=$(night_start "$work/clean")
s0=$(night_start "$work/faulted")
echo "first second: clean $s0_clean, faulted $s0"

# The faulted night's index only grows without holes; what was lost is filled, marked and reported.
python3 - "$rec/PC_RawData" "$(grep '^recorder ' "$work/faulted.out")" <<'PY' || fail "faulted time index"
import struct, sys, re
folder, line = sys.argv[1], sys.argv[2]
data = open(folder + '/Signal.time', 'rb').read()[512:]
seconds = [struct.unpack_from('<i', data, i)[0] for i in range(0, len(data), 8)]
assert seconds == list(range(len(seconds))), 'the index has holes or goes back'
fills = [tuple(int(x) for x in l.split()) for l in open(folder + '/Signal.fill')]
lost = int(re.search(r'lost1hz=(\d+)', line).group(1))
# A loss also fills what of the seconds before it had not come when the link
# went (a recorder that stops sends its last frames or not).
marked = sum(n for _, n in fills)
assert len(fills) == 2 and lost <= marked <= lost + 3 * len(fills), (fills, line)
print('filled', fills)
PY
python3 "$here/compare-recordings.py" "$clean_rec/PC_RawData" "$rec/PC_RawData" "$s0_clean" "$s0" 2 60 $night_end \
  >"$work/compare.out" || fail "the faulted night differs from the clean one outside the losses: $(grep -v 'differ 0$' "$work/compare.out")"

# The night's rows: live data source, the recorder, the duration; the ventilator's setup for the titration report.
[ "$(sqlite3 "$work/faulted/documents/Kestrov Files/SysDB" \
  "select DataSource || ' ' || DeviceNumber || ' ' || (Duration != '') from PatientBasicInfo where GUID='$guid'")" = \
  "1 J8P-000123 1" ] || fail "the patient row"
[ "$(sqlite3 "$rec/VtltDB" "select count(*) > 0 from VtltSysSetupTable")" = 1 ] || fail "no ventilator snapshot"

# The automatic analysis against the night's truth.
"$bin/analysis-cli" new-analysis --root "$work/faulted" --case "$guid" --name Default >"$work/analysis.out" ||
  fail "new-analysis"
db=$(sed -n 's/^analysisdb=//p' "$work/analysis.out")
"$bin/analysis-cli" auto --root "$work/faulted" --case "$guid" --name Default --job all \
  >"$work/auto.out" 2>&1 || fail "analysis-cli auto"
losses=$(awk -v s0="$s0" '{ printf "%s%d-%d", (NR > 1 ? "," : ""), s0 + $1, s0 + $1 + $2 }' "$rec/PC_RawData/Signal.fill")
python3 "$here/events-against-truth.py" "$db" "$work/night/events.csv" "$s0" "$losses" || fail "events against the truth"

# The lost time is never scored, and outside it the clean night's analysis is the faulted night's.
"$bin/analysis-cli" new-analysis --root "$work/clean" --case "$clean_guid" --name Default \
  >"$work/clean-analysis.out" || fail "new-analysis of the clean night"
clean_db=$(sed -n 's/^analysisdb=//p' "$work/clean-analysis.out")
"$bin/analysis-cli" auto --root "$work/clean" --case "$clean_guid" --name Default --job all \
  >"$work/clean-auto.out" 2>&1 || fail "analysis-cli auto of the clean night"
# The clean night's R waves lie at the planted beats, and its pulse transit
# time is that of the same night written directly (make-study); its
# K-complexes and eye movements, on an EEG and EOG that went through the DC
# removal, are found as on the night written directly.
"$bin/make-study" --root "$work/direct" --model J8Pro --hours 0.6667 --seed 11 --ahi 40 --plmi 40 \
  --default-analysis >"$work/direct.out" 2>&1 || fail "make-study of the night"
direct_guid=$(sed -n 's/^guid=//p' "$work/direct.out")
direct_db=$(sed -n 's/^analysisdb=//p' "$work/direct.out")
"$bin/analysis-cli" auto --root "$work/direct" --case "$direct_guid" --name Default \
  --job ecg,ptt,sleepstage,judgek,eyemove >"$work/direct-auto.out" 2>&1 ||
  fail "analysis-cli auto of the night written directly"
python3 "$here/ecg-against-truth.py" "$clean_db" "$work/night/beats.csv" "$s0_clean" "$direct_db" \
  >"$work/ecg.out" || fail "the recorded ECG against the night: $(cat "$work/ecg.out")"
cat "$work/ecg.out"
clean_seconds=$(( ($(stat -c %s "$clean_rec/PC_RawData/Signal.time") - 512) / 8 ))
python3 "$here/waves-against-direct.py" "$clean_db" "$s0_clean" "$clean_seconds" "$direct_db" \
  "$work/night/events.csv" >"$work/waves.out" ||
  fail "the recorded night's K-complexes and eye movements against the night written directly: $(cat "$work/waves.out")"
cat "$work/waves.out"
"$bin/report-stats" --study "$rec" --analysis Default all >"$work/stats-faulted.out" 2>&1 ||
  fail "report-stats of the faulted night"
"$bin/report-stats" --study "$clean_rec" --analysis Default summary >"$work/stats-clean.out" 2>&1 ||
  fail "report-stats of the clean night"
python3 "$here/lost-time-check.py" "$rec/PC_RawData" "$db" "$clean_db" "$s0" "$s0_clean" \
  "$work/stats-faulted.out" "$work/stats-clean.out" >"$work/lost-time.out" ||
  fail "lost time: $(cat "$work/lost-time.out")"
cat "$work/lost-time.out"

# The report, and the EDF export read by EDFlib.
QT_QPA_PLATFORM=offscreen "$bin/report-pdf" --study "$rec" --analysis Default --out "$work/report" \
  >"$work/report.out" 2>&1 || fail "report-pdf"
pdf=$(ls "$work/report/"*.pdf)
pdftotext -layout "$pdf" - | grep -q 'Respiratory events' || fail "the report lacks its respiratory table"
edf_export edf "$rec/PC_RawData"
python3 - "$work/edf.out" "$rec/PC_RawData/Signal.fill" "$rec/PC_RawData/Signal.time" <<'PY' || fail "the EDF file"
import sys, os
lines = open(sys.argv[1]).read().split('\n')
head = lines[0].split()
assert head[1] == 'EDF+' and int(head[3]) >= 27, head
seconds = (os.path.getsize(sys.argv[3]) - 512) // 8
# From 2 s after the device start to the end of the index.
assert int(head[5]) == int(head[7]) // 1000 and seconds - 3 <= int(head[5]) <= seconds - 2, (head, seconds)
gaps = [a for a in lines if a.startswith('annotation ') and 'gap' in a.lower()]
for l in open(sys.argv[2]):
    first, count = (int(x) for x in l.split())
    onset = (first - 2) * 1000
    assert any(abs(int(a.split()[1]) - onset) <= 1000 for a in gaps), ('no gap annotation at', onset, gaps[:5])
print('EDF+:', head[3], 'signals,', head[5], 'records,', len(gaps), 'gap annotations')
PY
# The night's values at the end of the road: the clean night's EDF export as
# EDFlib reads it against the night the recorder played, after the recorder
# path's conversion, in the night's units.
edf_export clean-edf "$clean_rec/PC_RawData" --physical C4-M1 "$work/C4-M1.f64" --physical LL-RA "$work/LL-RA.f64" \
  --physical EOG1-M2 "$work/EOG1-M2.f64" --physical Flow "$work/Flow.f64" --physical SpO2 "$work/SpO2.f64" \
  --physical Pulse "$work/Pulse.f64"
python3 "$here/values-against-truth.py" "$work/truth" "$work" >"$work/values.out" ||
  fail "the recorded night's values are not the night's: $(cat "$work/values.out")"
cat "$work/values.out"
python3 "$here/edf-alignment.py" "$work/night" "$work" "$s0_clean" >"$work/alignment.out" ||
  fail "the exported channels are not at the night's times: $(cat "$work/alignment.out")"
cat "$work/alignment.out"
echo PASS
