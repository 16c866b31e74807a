#!/usr/bin/env bash
# Outside check of analysis-cli's signal-view commands on a one-hour study of make-study.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-view-test: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 1 --seed 5 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
page() { "$cli" page --root "$dir/root" --case "$guid" --name Default "$@"; }

count=$(page --pos 0 --len 3600 --width 1920 --channel 770 --count-points)
[ "$count" -gt 20000 ] && [ "$count" -le 43200 ] || fail "one hour of C3-M2 on 1920 pixels: $count points"

# A 30-s page of a 250 Hz channel on 1920 pixels holds every sample, 4 ms apart, and the closing point.
page --pos 30 --len 30 --width 1920 --channel 770 --points >"$dir/points"
[ "$(wc -l <"$dir/points")" = 7501 ] || fail "30-s page: $(wc -l <"$dir/points") points"
[ "$(head -1 "$dir/points" | cut -d' ' -f1)" = 30000 ] || fail "first point $(head -1 "$dir/points")"
awk 'NR > 1 && NR < 7501 && $1 - prev != 4 { bad = 1 } { prev = $1 } END { exit bad }' "$dir/points" ||
  fail "points are not 4 ms apart"
awk '$2 < 0 || $2 > 65535 || ($3 != 0 && $3 != 1) { exit 1 }' "$dir/points" || fail "a point out of range"

# SpO2 and the body position as seconds.
page --pos 0 --len 60 --width 1920 --channel 21 --points >"$dir/spo2"
[ "$(awk '$2 <= 100' "$dir/spo2" | wc -l)" -ge 58 ] || fail "SpO2 seconds: $(wc -l <"$dir/spo2")"

# The ECG at its default sensitivity: the view's row of LL-RA holds R waves of a good part of its
# height (K in microvolts per stored step from the recording's heads, the sensitivity in microvolts).
page --pos 30 --len 30 --width 1920 --channel 4882 --points --scale >"$dir/ecg"
read -r word lower upper < <(head -1 "$dir/ecg")
[ "$word" = scale ] && [ "$lower" -lt "$upper" ] || fail "ECG scale line: $(head -1 "$dir/ecg")"
awk -v lo="$lower" -v hi="$upper" 'NR > 1 { if (NR == 2 || $2 > top) top = $2; if (NR == 2 || $2 < bottom) bottom = $2 }
  END { exit (top - bottom >= 0.3 * (hi - lo) && bottom < hi && top > lo) ? 0 : 1 }' "$dir/ecg" ||
  fail "ECG drawn flat: samples $(awk 'NR > 1 { print $2 }' "$dir/ecg" | sort -n | sed -n '1p;$p' | tr '\n' ' ')in $lower..$upper"

[ "$(status page --pos 0 --len 30 --width 1920 --channel 99999 --count-points)" = 1 ] || fail "an unknown channel"
[ "$(status page --pos 0 --len 0 --width 1920 --channel 770)" = 2 ] || fail "a zero length"
[ "$(status page --pos 0 --len 30 --width 1920 --channel 770 --points --count-points)" = 2 ] ||
  fail "both outputs"

"$cli" prepare --root "$dir/root" --case "$guid" --name Default >"$dir/prepare"
grep -q '^position ' "$dir/prepare" || fail "no position runs: $(head -3 "$dir/prepare")"
awk '$1 == "position" && ($3 > $4) { exit 1 }' "$dir/prepare" || fail "a run ends before it starts"
"$cli" prepare --root "$dir/root" --case "$guid" --name Default >"$dir/again"
cmp -s "$dir/prepare" "$dir/again" || fail "a second preparation changed the runs"
# Scoring by hand: the epochs of the page stored confirmed, events and markers refused or stored.
"$cli" score --root "$dir/root" --case "$guid" --name Default --pos 60 --screen 60 --stage 7 >/dev/null
db=$(find "$dir/root" -name SingleAnalysis | head -1)
scored=$(sqlite3 "$db" "select SleepLog_ConfirmedFlag,SleepLog_FrameIndex,SleepLog_SleepStage from SleepStageLogTable where SleepLog_FrameIndex in (3,4) order by SleepLog_FrameIndex" | tr '\n' ' ')
[ "$scored" = "1|3|7 1|4|7 " ] || fail "scored epochs: $scored"
edit() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default "${@:2}"; }
[ "$(status edit add-event --channel 6 --from 1000 --to 10900 --type 5 --sub 1)" = 1 ] || fail "a 9.9-s apnoea"
stored=$(edit add-event --channel 6 --from 1000 --to 11000 --type 5 --sub 1 2>&1) && grep -q '^stored' <<<"$stored" ||
  fail "a 10-s apnoea"
edit marker --kind lights-on --at 60000 >/dev/null 2>&1 || fail "lights on"
refusal=$(edit marker --kind lights-off --at 90000 2>&1 || true)
[[ "$refusal" == *ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON* ]] || fail "lights off after lights on: $refusal"
edit set-property --channel 770 --label Label --value "C3 'x'" >/dev/null 2>&1 || fail "a label"
[ "$(sqlite3 "$db" "select WaveLabel from ChannelInfoTable where WaveNumber = 770")" = "C3 'x'" ] ||
  fail "the label is not stored as typed"
# Workspaces of the J8 Pro: saved as MAX + 1 with its property table, a name differing only in case
# refused, applied back to ChannelInfoTable, and deleted by the row's id.
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
ws() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default --workspace "$2"; }
ws workspace-save W1 >/dev/null 2>&1 || fail "saving W1"
sqlite3 "$sysdb" ".tables" | tr -s ' ' '\n' | grep -qx J8ProWorkspacePropertyTable8 || fail "no property table 8"
[ "$(sqlite3 "$sysdb" "select count(*) from J8ProWorkspacePropertyTable8")" = \
  "$(sqlite3 "$db" "select count(*) from ChannelInfoTable")" ] || fail "one property row per channel"
[ "$(status ws workspace-save w1)" = 1 ] || fail "w1 differs from W1 only in case"
[ "$(status ws workspace-save 'two words')" = 1 ] || fail "a name with a blank"
sqlite3 "$db" "update ChannelInfoTable set WaveLabel = 'changed' where WaveNumber = 770"
ws workspace-load W1 >/dev/null 2>&1 || fail "loading W1"
[ "$(sqlite3 "$db" "select WaveLabel from ChannelInfoTable where WaveNumber = 770")" = "C3 'x'" ] ||
  fail "the workspace's label is not applied"
[ "$(status ws workspace-delete J8ProDefault)" = 1 ] || fail "an unknown workspace deleted"
ws workspace-delete W1 >/dev/null 2>&1 || fail "deleting W1"
sqlite3 "$sysdb" ".tables" | tr -s ' ' '\n' | grep -qx J8ProWorkspacePropertyTable8 && fail "table 8 left behind"
# Saves that fail on a read-only database: standard error holds the tool's own
# words, the log lines go to the log (a user who cannot write the shared log
# gets a file of its own beside it). Root writes anywhere: as root they run as
# another user.
as_other=()
if [ "$(id -u)" = 0 ]; then
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chmod -R a+rX "$dir"
fi
logdir="$(dirname "$sysdb")/Log"
chmod 0777 "$logdir"
chmod 0444 "$sysdb" "$db"
for save in "workspace-save --workspace W9" "add-event --channel 6 --from 1000 --to 12000 --type 5 --sub 1"; do
  rc=0
  # shellcheck disable=SC2086
  "${as_other[@]}" "$cli" $save --root "$dir/root" --case "$guid" --name Default >/dev/null 2>"$dir/err" || rc=$?
  [ "$rc" = 1 ] || fail "$save on read-only databases: exit $rc"
  if grep -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ \[[0-9]+\]' "$dir/err"; then fail "$save: log lines on standard error"; fi
done
grep -qs 'readonly database' "$logdir"/Analysis*.log || fail "the failures are not in the log: $(ls "$logdir")"
chmod 0644 "$sysdb" "$db"

# A page printed as one landscape A4 PDF page.
QT_QPA_PLATFORM=offscreen "$cli" print --root "$dir/root" --case "$guid" --name Default --pos 60 --timebase 60 \
  --out "$dir/page.pdf" >/dev/null 2>&1 || fail "print"
if command -v pdfinfo >/dev/null; then
  pdfinfo "$dir/page.pdf" | grep -Eq '^Pages: +1$' || fail "not one page"
  pdfinfo "$dir/page.pdf" | grep -q 'Page size: *842 x 595 pts (A4)' || fail "not landscape A4"
fi
[ "$(status "$cli" print --root "$dir/root" --case "$guid" --name Default --timebase 7 --out "$dir/x.pdf")" = 2 ] ||
  fail "a time base outside the menu"
echo "analysis-cli-view-test: ok"
