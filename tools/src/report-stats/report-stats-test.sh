#!/usr/bin/env bash
# Outside check of report-stats: figures of a scripted study, the analysis
# database afterwards (sqlite3) and the chart pictures (file).
set -euo pipefail
stats=$1
study=$2 # make-study
night=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The scripted study exactly as the figures' check writes it, then with SpO2 as well.
"$study" "$work/v" --analysis Auto --stages 2,2,6,7 --seconds 120 >/dev/null
out=$("$stats" --study "$work/v" --start 0 --end 120000 summary)
grep -qx 'summary\[6\]=00:01:00' <<<"$out" && grep -qx 'summary\[9\]=0' <<<"$out" || fail "plain study: $out"
"$study" "$work/s" --analysis Auto --stages 2,2,6,7 --seconds 120 --spo2 95,96,97 >/dev/null
for run in 1 2; do
  out=$("$stats" --study "$work/s" --start 0 --end 120000 summary)
  grep -qx 'summary\[6\]=00:01:00' <<<"$out" || fail "latency (run $run): $out"
  grep -qx 'summary\[9\]=0' <<<"$out" || fail "awakenings (run $run)"
  runs=$(sqlite3 "$work/s/Auto/SingleAnalysis" "select SleepStageSubType,StartTime,EndTime from SleepStageFragmentTable")
  [ "$runs" = $'2|0|60000\n6|60000|90000\n7|90000|120000' ] || fail "stage runs (run $run): $runs"
  views=$(sqlite3 "$work/s/Auto/SingleAnalysis" "select count(*) from sqlite_master where type='view'")
  [ "$views" = 0 ] || fail "views left: $views"
done

"$stats" --study "$work/s" all >"$work/all.txt" || fail "all"
grep -q '^respiratory\[14\]\[9\]=' "$work/all.txt" || fail "all lacks the respiratory rows"
[ "$(sqlite3 "$work/s/Auto/SingleAnalysis" "select count(*) from sqlite_master where type='view'")" = 0 ] || fail "views after all"

"$stats" --study "$work/s" --tmp "$work/t" charts >"$work/charts.txt" || fail "charts"
[ "$(wc -l <"$work/charts.txt")" = 8 ] || fail "eight pictures: $(cat "$work/charts.txt")"
file "$work/t/TrendGraphCatche/Curve-31.png" | grep -q '720 x 480' || fail "bar picture size"
file "$work/t/TrendGraphCatche/Curve-0.png" | grep -q ' 1440 x ' || fail "hypnogram width"

"$study" "$work/empty" --analysis Auto --seconds 60 >/dev/null
set +e
out=$("$stats" --study "$work/empty" summary)
rc=$?
set -e
[ $rc = 3 ] || fail "no stages exits 3, got $rc"
grep -qx nostages <<<"$out" || fail "nostages line"

set +e
"$stats" --study "$work/s" nonsense >/dev/null 2>&1
rc=$?
set -e
[ $rc = 2 ] || fail "unknown figure exits 2, got $rc"
# A synthetic night's truth as the study's scoring: its events are counted.
if [ -n "$night" ]; then
  "$night" --hours 1 --seed 3 "$work/night" >/dev/null
  "$study" "$work/n" --analysis Auto --from "$work/night" >/dev/null
  out=$("$stats" --study "$work/n" all)
  # The recording's length, start and window as the review program gives
  # them: the case opens 2 s into the recording, the length runs from the
  # index entry at 2 s to the last, the window to the last stored second less 2 s.
  grep -qx 'summary\[2\]=00:59:57' <<<"$out" || fail "night duration: $(grep 'summary\[[0-2]\]' <<<"$out")"
  grep -qx 'summary\[0\]=2024-03-01 22:00:02' <<<"$out" || fail "window start: $(grep 'summary\[0\]' <<<"$out")"
  grep -qx 'summary\[1\]=2024-03-01 22:59:59' <<<"$out" || fail "window end: $(grep 'summary\[1\]' <<<"$out")"
  count=$(sed -n 's/^respiratory\[6\]\[0\]=//p' <<<"$out")
  expected=$(awk -F, 'NR > 1 && $1 == 5 && ($2 <= 4) { n++ } END { print n + 0 }' "$work/night/events.csv")
  # Every epoch of the night is scored, so every apnea and hypopnea counts once.
  [ "$expected" -gt 0 ] || fail "the night holds no respiratory events"
  [ "$count" = "$expected" ] || fail "respiratory events: $count counted, the night holds $expected"
  "$stats" --study "$work/n" --tmp "$work/nt" charts | wc -l | grep -qx 8 || fail "night pictures"
fi
echo ok
