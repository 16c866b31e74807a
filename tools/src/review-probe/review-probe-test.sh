#!/usr/bin/env bash
# Outside check of the review controllers on a record folder of make-study:
# sqlite3 reads the scoring the truth became, review-probe pages the study.
set -euo pipefail
probe=$1
make=$2
# A memory file system where there is one: SQLite waits for the disk otherwise.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "review-probe-test: $*"; exit 1; }

# Half an hour of a J8 Pro night as one record folder.
out=$("$make" "$dir/study" --hours 0.5 --seed 3)
[ "$(printf '%s\n' "$out" | cut -d= -f1 | tr '\n' ' ')" = "record recording personaldb analysisdb events epochs " ] ||
  fail "make-study printed: $out"
db=$dir/study/Default/SingleAnalysis
[ -f "$dir/study/PersonalDB" ] || fail "no PersonalDB"
rows=$(($(wc -l < "$dir/study/PC_RawData/events.csv") - 1))
epochs=$(($(wc -l < "$dir/study/PC_RawData/hypnogram.csv") - 1))
[ "$(sqlite3 "$db" 'select count(*) from EventsLogTable')" = "$rows" ] || fail "events: not $rows"
[ "$(sqlite3 "$db" 'select count(*) from SleepStageLogTable')" = "$epochs" ] || fail "stages: not $epochs"
# Epochs from 1; the first row of the truth is the first row of the log.
first=$(sed -n 2p "$dir/study/PC_RawData/events.csv" | cut -d, -f1,2,4,5,6)
got=$(sqlite3 -separator , "$db" \
  'select EventsLog_EventTypeNum, EventsLog_EventSubtypeNum, EventsLog_WaveNumber, StartTime, Duration from EventsLogTable where ID = 1')
[ "$got" = "$first" ] || fail "first event $got, expected $first"
start=$(printf '%s' "$first" | cut -d, -f4)
[ "$(sqlite3 "$db" 'select EventsLog_FrameIndex from EventsLogTable where ID = 1')" = $((start / 30000 + 1)) ] ||
  fail "frame index"
[ "$(sqlite3 "$db" "select SleepLog_SleepStage from SleepStageLogTable where SleepLog_FrameIndex = 1")" = \
  "$(($(sed -n 2p "$dir/study/PC_RawData/hypnogram.csv" | cut -d, -f4) & 255))" ] || fail "first stage"
[ "$(sqlite3 "$db" 'select TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum from TechnicianMarkerLogTable')" = "0|102" ] || fail "lights-off marker"
[ "$(sqlite3 "$db" 'select count(*) from ChannelInfoTable where WaveNumber = 1025')" = 1 ] || fail "channel table"
# The record folder refuses a second study; a case option needs --root.
if "$make" "$dir/study" --hours 0.1 2>/dev/null; then fail "a full folder was written over"; fi
set +e
"$make" "$dir/other" --cases 2 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] || fail "--cases without --root gave $rc"

# Point budgets of live curves.
[ "$("$probe" live --span 1000 --ids 0 10 --rate 250)" = "id 0 max 9500 del 1500
id 10 max 17000 del 9000" ] || fail "live budgets"

# 1800 stored seconds reviewed from the third one: 1798 s, 60 pages and epochs.
[ "$("$probe" open "$dir/study" --span 30000)" = "pages 60 epochs 60" ] || fail "pages"
[ "$("$probe" open "$dir/study" --span 60000)" = "pages 30 epochs 60" ] || fail "pages of a minute"
[ "$("$probe" open "$dir/study" --jump-after-end | tail -1)" = "ignored" ] || fail "jump after the end"
page=$("$probe" open "$dir/study" --page 10 --screenshot "$dir/page.png" | tail -1)
[ "$page" = "page 10 from 272000 to 302000" ] || fail "tenth page: $page"
[ -s "$dir/page.png" ] || fail "no screenshot"
[ "$(head -c 4 "$dir/page.png" | xxd -p)" = "89504e47" ] || fail "screenshot is no PNG"

# Bad-data mode: every curve draws bad data while it is on; afterwards Flow scores respiration again.
bad=$("$probe" baddata "$dir/study")
during=$(printf '%s\n' "$bad" | grep -c '^during ')
[ "$during" -gt 10 ] || fail "curves: $during"
[ "$(printf '%s\n' "$bad" | grep '^during ' | grep -vc 'group 1 type 0x101$' || true)" = 0 ] || fail "during"
grep -q '^before Flow 6 group 0 type 0x501$' <<<"$bad" || fail "before: $bad"
grep -q '^after Flow 6 group 0 type 0x501$' <<<"$bad" || fail "after: $bad"
# Scoring: a deleted event leaves the change box and no row; the lights order
# and the rules' minimum duration hold against the menu and the mouse.
id=$(sqlite3 "$db" 'select min(ID) from EventsLogTable where EventsLog_EventTypeNum = 5')
[ "$("$probe" edit "$dir/study" delete-event "$id" 2>/dev/null)" = "box 1 3 $id" ] || fail "delete-event box"
[ "$(sqlite3 "$db" "select count(*) from EventsLogTable where ID=$id")" = 0 ] || fail "event $id still stored"
[ "$("$probe" marker "$dir/study" lights-on-before-off 2>/dev/null)" = "refused ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON" ] ||
  fail "lights-on before lights-off"
[ "$("$probe" draw "$dir/study" resp-below-min 2>/dev/null)" = "refused common_event_time_out_range" ] || fail "resp-below-min"
max=$(sqlite3 "$db" 'select max(ID) from EventsLogTable')
[ "$("$probe" draw "$dir/study" resp-at-min 2>/dev/null)" = "stored $((max + 1))" ] || fail "resp-at-min"
[ "$(sqlite3 "$db" "select EventsLog_ConfirmedFlag, EventsLog_WaveNumber from EventsLogTable where ID=$((max + 1))")" = "1|6" ] ||
  fail "drawn event row"
[ "$("$probe" marker "$dir/study" lights-on-after-off 2>/dev/null | cut -d' ' -f1)" = "stored" ] || fail "lights-on after lights-off"
[ "$(sqlite3 "$db" 'select count(*) from TechnicianMarkerLogTable where TechnicianMarkerLogSubtypeNum = 101')" = 1 ] ||
  fail "lights-on marker"
other=$(sqlite3 "$db" 'select min(ID) from EventsLogTable where EventsLog_EventTypeNum = 5')
menu=$("$probe" menu "$dir/study" --event "$other" --screenshot "$dir/menu.png" 2>/dev/null)
[ "$(printf '%s\n' "$menu" | tail -1)" = "item 2245 Delete" ] || fail "event menu: $menu"
[ "$(head -c 4 "$dir/menu.png" | xxd -p)" = "89504e47" ] || fail "menu picture"
"$probe" add-marker-dialog --screenshot "$dir/dlg.png" 2>/dev/null || fail "dialog picture"
[ "$(head -c 4 "$dir/dlg.png" | xxd -p)" = "89504e47" ] || fail "dialog picture is no PNG"
# The event list's export: mark, header and one line per event, every line
# ending TAB CR LF, readable as UTF-16LE.
rows=$("$probe" events-txt "$dir/study" "$dir/study/Events.txt" 2>/dev/null)
events=$(sqlite3 "$db" 'select count(*) from EventsLogTable')
[ "$rows" = "rows $events" ] || fail "events-txt printed $rows, the study has $events events"
[ "$(xxd -p -l 2 "$dir/study/Events.txt")" = fffe ] || fail "Events.txt has no byte-order mark"
iconv -f UTF-16LE -t UTF-8 "$dir/study/Events.txt" > "$dir/events.utf8" || fail "Events.txt is no UTF-16LE"
[ "$(wc -l < "$dir/events.utf8")" = $((events + 1)) ] || fail "Events.txt lines"
[ "$(grep -cv $'\t\r$' "$dir/events.utf8" || true)" = 0 ] || fail "a line without TAB CR LF"
[ "$(ls -A "$dir/study" | grep -c '^\.Events' || true)" = 0 ] || fail "a temporary export file stayed"
if "$probe" events-txt "$dir/study" "$dir/missing/Events.txt" 2>/dev/null; then fail "an export into no folder succeeded"; fi
[ ! -e "$dir/missing" ] || fail "a failed export made a folder"
# Pictures of the four panes.
"$probe" panes "$dir/study" --screenshot "$dir/panes" > "$dir/panes.txt" 2>/dev/null || fail "panes"
for pane in event-list marker-list hrv-list channel-properties; do
  [ "$(head -c 4 "$dir/panes/$pane.png" | xxd -p)" = "89504e47" ] || fail "$pane picture"
done
grep -q "^events $events markers " "$dir/panes.txt" || fail "panes: $(cat "$dir/panes.txt")"
echo "review-probe-test: ok"
