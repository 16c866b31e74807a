#!/usr/bin/env bash
# The automatic analysis of a long night with lost time against the same
# night without it. make-study writes one 2.5-h synthetic night twice through
# the recording store's writer: whole, and with a link dropped in the first
# hour, another in the middle, a recorder away (a hole in the time index)
# across the hour where the store's reads part, and a 10-minute drop in the
# last hour. Every pass runs on both (a bad-data rule added), and
# lost-time-check.py finds: no event or R wave in lost time, epochs mostly
# lost unscored, the same events and R waves outside the losses within the
# chain test's tolerances, and the report's times without the lost time.
# Then the faulted night's flow file is emptied: the respiration pass fails
# naming itself and the channel in English, and analysis-cli auto exits 1.
# Usage: analysis-cli-losses-test.sh ANALYSIS_CLI MAKE_STUDY REPORT_STATS LOST_TIME_CHECK
set -u
cli=$1 makestudy=$2 stats=$3 check=$4
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-losses-test: $*"; exit 1; }

night=(--model J8Pro --duration 02:30:00 --seed 7 --ahi 30 --plmi 30 --bad-data --default-analysis)
"$makestudy" --root "$dir/clean" "${night[@]}" >"$dir/clean.out" || fail "make-study (clean)"
"$makestudy" --root "$dir/faulted" "${night[@]}" --lose 1300+90 --lose 4997+60 --hole 7150+120 --lose 8100+600 \
  >"$dir/faulted.out" || fail "make-study (faulted)"
guid=$(sed -n 's/^guid=//p' "$dir/clean.out")
for n in clean faulted; do
  run() { "$cli" "$1" --root "$dir/$n" --case "$guid" --name Default "${@:2}"; }
  run baddata-add --channel C4-M1 --upper 1000 --lower 50 >/dev/null || fail "baddata-add ($n)"
  run auto --job all >"$dir/$n.auto" 2>&1 || fail "auto of the $n night: $(cat "$dir/$n.auto")"
  ! grep -q "cannot be read\|has no" "$dir/$n.auto" || fail "the $n night: $(cat "$dir/$n.auto")"
done
rec=$(sed -n 's/^record=//p' "$dir/faulted.out")
clean_rec=$(sed -n 's/^record=//p' "$dir/clean.out")
"$stats" --study "$rec" --analysis Default all >"$dir/stats-faulted.out" 2>&1 || fail "report-stats (faulted)"
"$stats" --study "$clean_rec" --analysis Default summary >"$dir/stats-clean.out" 2>&1 || fail "report-stats (clean)"
python3 "$check" "$rec/PC_RawData" "$rec/Default/SingleAnalysis" "$clean_rec/Default/SingleAnalysis" 0 0 \
  "$dir/stats-faulted.out" "$dir/stats-clean.out" >"$dir/lost-time.out" || fail "lost time: $(cat "$dir/lost-time.out")"
cat "$dir/lost-time.out"

# A channel the recording has that cannot be read: a failure naming pass and channel, not "no data".
python3 - "$rec/PC_RawData" <<'PY' || fail "no flow file"
import glob, os, struct, sys
for path in glob.glob(os.path.join(sys.argv[1], 'Signal*.dat')):
    with open(path, 'r+b') as f:
        f.seek(96)
        if struct.unpack('<I', f.read(4))[0] == 6:
            f.truncate(512)
            sys.exit(0)
sys.exit(1)
PY
"$cli" auto --root "$dir/faulted" --case "$guid" --name Default --job resp,spo2 >"$dir/failed.out" 2>"$dir/failed.err"
code=$?
[ "$code" = 1 ] || fail "auto exits $code with an unreadable flow channel"
grep -qx "A channel of the recording cannot be read where this analysis needs it; the analysis is left out and its earlier results stay:" \
  "$dir/failed.out" || fail "no English message: $(cat "$dir/failed.out")"
grep -qx "Respiration: Flow" "$dir/failed.out" || fail "the pass and channel are not named: $(cat "$dir/failed.out")"
grep -q "Analysing SpO2" "$dir/failed.out" || fail "the passes after it did not run"
grep -q "failed passes.*respiration" "$dir/failed.err" || fail "the failed pass is not named: $(cat "$dir/failed.err")"
# The study choice names its message by key for the tools as well; every text is the language file's.
! cat "$dir/failed.out" "$dir/failed.err" | grep -v '^message: ' | grep -q "ANALYSIS_" ||
  fail "a language key instead of its text: $(cat "$dir/failed.out" "$dir/failed.err")"
echo PASS
