#!/usr/bin/env bash
# Outside check of the staging, spindle and eye-movement passes through analysis-cli auto on a two-hour study
# of make-study: confirmed epochs kept, spindles only in staged sleep, events where they were planted.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-eeg-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 2 --seed 21 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
recording=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
run() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default "${@:2}"; }

# Median gap in ms between the stored starts (+ 2000: events.csv counts from the first sample) of a query and the
# nearest planted start of one event type.
median_gap() {
  sqlite3 "$db" "$1" >"$dir/found"
  [ -s "$dir/found" ] || fail "nothing stored for: $1"
  awk -F, -v type="$2" -v want="$3" '$1 == type && (want == "" || $2 == want) { print $5 }' "$recording/events.csv" >"$dir/truth"
  awk 'NR == FNR { t[n++] = $1; next }
    { best = -1; for (i = 0; i < n; i++) { d = $1 + 2000 - t[i]; if (d < 0) d = -d; if (best < 0 || d < best) best = d }
      print best }' "$dir/truth" "$dir/found" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Staging: one unconfirmed row per epoch fed, the confirmed epoch as the user left it.
sqlite3 "$db" "insert into SleepStageLogTable values (1, 5, 8, 0)"
progress=$(run auto --job stage 2>/dev/null)
[[ "$progress" == *"Analysing sleep stages..."* ]] || fail "no staging progress text: $progress"
read -r start end <<<"$(run range)"
epochs=$(((end - start + 29999) / 30000))
[ "$(sqlite3 "$db" "select count(*) from SleepStageLogTable where SleepLog_ConfirmedFlag=0")" = $((epochs - 1)) ] ||
  fail "unconfirmed epochs: $(sqlite3 "$db" "select count(*) from SleepStageLogTable where SleepLog_ConfirmedFlag=0"), expected $((epochs - 1))"
[ "$(sqlite3 "$db" "select SleepLog_SleepStage from SleepStageLogTable where SleepLog_FrameIndex=5")" = 8 ] ||
  fail "the confirmed epoch was rewritten"

# Spindles after staging: only in epochs staged N1, N2 or N3, near the planted ones.
run auto --job stage,spindle >/dev/null 2>&1
[ "$(sqlite3 "$db" "select count(*) from EventsLogTable e where EventsLog_EventTypeNum=10 and EventsLog_EventSubtypeNum=2
  and not exists (select 1 from SleepStageLogTable s where s.SleepLog_FrameIndex=e.EventsLog_FrameIndex
  and s.SleepLog_SleepStage in (6, 7, 8))")" = 0 ] || fail "a spindle outside N1-N3"
gap=$(median_gap "select StartTime from EventsLogTable where EventsLog_EventTypeNum=10 and EventsLog_EventSubtypeNum=2" 10 2)
[ "$gap" -lt 500 ] || fail "median gap to the planted spindles: $gap ms"

# Eye movements: only on the two EOG channels, on the review axis (a wrong time base shows as a gap near 2 s; the
# library reports movements on its 2-s windows, so the gap stays below one window).
run auto --job eye >/dev/null 2>&1
[ "$(sqlite3 "$db" "select count(*) from EventsLogTable where EventsLog_EventTypeNum=11 and EventsLog_WaveNumber not in (2306, 2562)")" = 0 ] ||
  fail "an eye movement off the EOG channels"
gap=$(median_gap "select StartTime from EventsLogTable where EventsLog_EventTypeNum=11" 11 "")
[ "$gap" -lt 1000 ] || fail "median gap to the planted eye movements: $gap ms"
echo "analysis-cli-eeg-test: ok"
