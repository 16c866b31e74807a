#!/usr/bin/env bash
# Outside check of analysis-cli's automatic-analysis commands on a two-hour study of make-study,
# also one after another user's killed analysis in a shared folder and two of them on one analysis
# at once.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-auto-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 2 --seed 11 --ahi 25 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
recording=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
run() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default "${@:2}"; }

# An empty job leaves exactly the three times in the log.
log=$(run auto --job none 2>/dev/null | sed -n 's/^log=//p')
[ -f "$log" ] || fail "no log file: $log"
[ "$(wc -l <"$log")" = 3 ] || fail "empty job log: $(cat "$log")"
for text in "Pretime: " "SelectedModules: " "Spo2: "; do
  grep -q -- "- $text[0-9.]* Second\$" "$log" || fail "no \"$text\" line"
done

# SpO2 on the synthetic night: stored times on the review axis, within 5 s of the planted desaturations.
progress=$(run auto --job spo2 2>/dev/null)
[[ "$progress" == *"Analysing SpO2..."* ]] || fail "no SpO2 progress text: $progress"
[ "$(sqlite3 "$db" "select count(*) from EventsLogTable where EventsLog_EventTypeNum=4 and EventsLog_FrameIndex != StartTime/30000+1")" = 0 ] ||
  fail "a desaturation's frame index does not follow its start"
sqlite3 "$db" "select StartTime + 2000 from EventsLogTable where EventsLog_EventTypeNum=4" >"$dir/found"
[ -s "$dir/found" ] || fail "no desaturation stored"
awk -F, '$1 == 4 { print $5 }' "$recording/events.csv" >"$dir/truth"
median=$(awk 'NR == FNR { t[n++] = $1; next }
  { best = -1; for (i = 0; i < n; i++) { d = $1 - t[i]; if (d < 0) d = -d; if (best < 0 || d < best) best = d }
    print best }' "$dir/truth" "$dir/found" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
[ "$median" -lt 5000 ] || fail "median gap to the planted desaturations: $median ms"

# A lab's shared folder (group-writable): one user's analysis was killed and
# left its lock file (mode 0644, that user's), and the first analysis made the
# log (mode 0644, that user's); another user of the group analyses the same
# analysis: the lock file is no analysis running, and its lines go to a log of
# its own that it names, the shared log left as it was, with no word of
# log4cplus on the terminal. Run as root, the other user is nobody of the group
# nogroup; else the lock file and the log are read-only for this user.
lock="$(dirname "$db")/AutoAnalysis.lock"
touch "$lock"
as_other=()
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$dir"
  chgrp -R nogroup "$dir/root"
  chmod -R g+rwX "$dir/root"
  chmod 0644 "$lock" "$log"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  chmod 0444 "$lock" "$log"
fi
shared_log=$(sha1sum <"$log")
"${as_other[@]}" "$cli" auto --root "$dir/root" --case "$guid" --name Default --job spo2 >"$dir/shared.out" \
  2>"$dir/shared.err" || fail "another user of the shared folder cannot analyse: $(cat "$dir/shared.out" "$dir/shared.err")"
[ ! -e "$lock" ] || fail "the left lock file stayed"
! grep -qi log4cplus "$dir/shared.out" "$dir/shared.err" || fail "log4cplus on the terminal: $(cat "$dir/shared.err")"
own=$(sed -n 's/^log=//p' "$dir/shared.out")
[ -n "$own" ] && [ "$own" != "$log" ] || fail "the second user's run names the shared log: $own"
[ "$(grep -c "^analysis-cli: the log $log cannot be written by this user (Permission denied); this run logs to $own\$" \
  "$dir/shared.err")" = 1 ] || fail "the run's own log is not named once: $(cat "$dir/shared.err")"
for text in "Pretime: " "SelectedModules: " "Spo2: "; do
  grep -q -- "- $text[0-9.]* Second\$" "$own" || fail "no \"$text\" line in the run's own log $own"
done
[ "$(sha1sum <"$log")" = "$shared_log" ] || fail "the shared log changed"

# The analysed range of the user's epochs 3 to 10.
sqlite3 "$db" "update IniParametersTable set AnalysisRangeMarker=1, AnalysisRangeStartFrame=3, AnalysisRangeEndFrame=10"
[ "$(run range)" = "62000 302000" ] || fail "range: $(run range)"
set +e
run auto --job spo2,oxygen >/dev/null 2>&1
[ $? = 2 ] || fail "an unknown pass name is not a usage error"
set -e

# Respiration and legs on a night with planted apneas and PLMs: respiratory events within 5 s of the
# planted ones (median), leg events on both leg channels of the J8 Pro with the PLM members as sub-type 3.
out=$("$makestudy" --root "$dir/night" --model J8Pro --hours 2 --seed 31 --ahi 30 --plmi 40 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
recording=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
runn() { "$cli" "$1" --root "$dir/night" --case "$guid" --name Default "${@:2}"; }
progress=$(runn auto --job resp,leg 2>/dev/null)
[[ "$progress" == *"Analysing respiration..."* ]] || fail "no respiration progress text: $progress"
sqlite3 "$db" "select StartTime + 2000 from EventsLogTable where EventsLog_EventTypeNum=5" >"$dir/found"
[ -s "$dir/found" ] || fail "no respiratory event stored"
awk -F, '$1 == 5 { print $5 }' "$recording/events.csv" >"$dir/truth"
median=$(awk 'NR == FNR { t[n++] = $1; next }
  { best = -1; for (i = 0; i < n; i++) { d = $1 - t[i]; if (d < 0) d = -d; if (best < 0 || d < best) best = d }
    print best }' "$dir/truth" "$dir/found" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
[ "$median" -lt 5000 ] || fail "median gap to the planted respiratory events: $median ms"
[ "$(sqlite3 "$db" "select group_concat(w) from (select distinct EventsLog_WaveNumber w from EventsLogTable where EventsLog_EventTypeNum=8 order by w)")" = "3342,3856" ] ||
  fail "leg events not on both leg channels"
[ "$(sqlite3 "$db" "select count(*) from EventsLogTable where EventsLog_EventTypeNum=8 and EventsLog_EventSubtypeNum=3")" -gt 0 ] ||
  fail "no PLM member stored"

# R waves of the ECG pass: rising, inside the analysed range on the review axis.
runn auto --job ecg >/dev/null 2>&1
read -r first last <<<"$(runn range)"
[ "$(sqlite3 "$db" "select count(*) from RWaveTable")" -gt 1000 ] || fail "too few R waves stored"
[ "$(sqlite3 "$db" "select count(*) from RWaveTable where Offset < $first - 2000 or Offset >= $last - 2000")" = 0 ] ||
  fail "an R wave outside the analysed range"
[ "$(sqlite3 "$db" "select count(*) from RWaveTable a join RWaveTable b on b.\"Index\" = a.\"Index\" + 1 where b.Offset <= a.Offset")" = 0 ] ||
  fail "R-wave offsets do not rise"

# HRV alone: the R waves again, then one row per whole 5 minutes of the analysed range.
sqlite3 "$db" "delete from RWaveTable"
progress=$(runn auto --job hrv 2>/dev/null)
[[ "$progress" == *"Analysing heart rate variability..."* ]] || fail "no HRV progress text: $progress"
[ "$(sqlite3 "$db" "select count(*) from HRVLogTable")" = $(((last - first) / 1000 / 300)) ] ||
  fail "HRV rows: $(sqlite3 "$db" "select count(*) from HRVLogTable"), range $first $last"
[ "$(sqlite3 "$db" "select count(*) from RWaveTable where Offset < $first - 2000 or Offset >= $last - 2000")" = 0 ] ||
  fail "an R wave of the HRV run outside the analysed range"
[ "$(sqlite3 "$db" "select count(*) from RWaveTable a join RWaveTable b on b.\"Index\" = a.\"Index\" + 1 where b.Offset <= a.Offset")" = 0 ] ||
  fail "R-wave offsets of the HRV run do not rise"

# Two analyses of one analysis at once: while the first runs the second is refused with a message
# and exit 1 before any pass (or, had the first ended before the second began, both complete);
# either way every pass's events are stored once, as one analysis alone stores them. The first's
# lock file is removed before the second starts: the first takes it again at once.
runn auto --job all >"$dir/first.out" 2>&1 &
first_pid=$!
for _ in $(seq 1200); do grep -q "^Analysing" "$dir/first.out" && break; sleep 0.05; done
lock="$(dirname "$db")/AutoAnalysis.lock"
rm -f "$lock"
for _ in $(seq 3000); do { [ -e "$lock" ] || ! kill -0 "$first_pid" 2>/dev/null; } && break; sleep 0.02; done
[ -e "$lock" ] || ! kill -0 "$first_pid" 2>/dev/null || fail "the running analysis did not take its removed lock again"
set +e
runn auto --job all >"$dir/second.out" 2>&1
second=$?
wait "$first_pid"
first=$?
set -e
[ "$first" = 0 ] || fail "the first of two analyses exits $first: $(cat "$dir/first.out")"
case "$second" in
  0) ;;
  1) grep -qx "Another automatic analysis of this analysis is running; nothing was analysed. Start it again when the other has finished." \
       "$dir/second.out" || fail "the refusal does not say why: $(cat "$dir/second.out")"
     ! grep -q "^Analysing" "$dir/second.out" || fail "the refused analysis ran passes: $(cat "$dir/second.out")" ;;
  *) fail "the second of two analyses exits $second: $(cat "$dir/second.out")" ;;
esac
stored() {
  sqlite3 "$db" "select EventsLog_EventTypeNum, count(*) from EventsLogTable group by EventsLog_EventTypeNum;
    select count(*) from RWaveTable; select count(*) from HRVLogTable; select count(*) from SleepStageLogTable" | tr '\n' ' '
}
together=$(stored)
runn auto --job all >/dev/null 2>&1 || fail "one analysis alone"
[ "$(stored)" = "$together" ] || fail "two analyses at once stored $together, one alone $(stored)"
echo "analysis-cli-auto-test: ok"
