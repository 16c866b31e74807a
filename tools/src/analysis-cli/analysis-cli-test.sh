#!/usr/bin/env bash
# Outside check of analysis-cli on a data root written by make-study.
set -euo pipefail
cli=$1
makestudy=$2
langdir=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-test: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }

"$cli" --help | grep -q "context-split" || fail "help text"
[ "$(status "$cli" no-such-command)" = 2 ] || fail "unknown command"
[ "$(status "$cli" context-split --start x)" = 2 ] || fail "context-split without a duration"

got=$("$cli" context-split --start "2024-01-01 22:30:10" --duration "x 07:05:09")
[ "$got" = "22 30 10 25509 851" ] || fail "context-split: $got"

[ "$("$cli" lang --dir "$langdir")" = English ] || fail "lang with the suite's languages"
mkdir -p "$dir/lang" "$dir/empty"
printf '@name=English\n@order=1\nvy7_ok=OK\n' >"$dir/lang/English.lang"
printf '@name=Deutsch\n@order=4\nvy7_ok=OK\n' >"$dir/lang/Deutsch.lang"
[ "$("$cli" lang --dir "$dir/lang" --stored Deutsch)" = Deutsch ] || fail "stored language"
[ "$(LC_ALL=de_DE.UTF-8 "$cli" lang --dir "$dir/lang" --stored Klingon 2>/dev/null)" = Deutsch ] ||
  fail "system language"
[ "$(LC_ALL=C "$cli" lang --dir "$dir/lang" --stored Klingon)" = English ] || fail "first language"
[ "$(status "$cli" lang --dir "$dir/empty")" = 1 ] || fail "an empty language folder"

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.05 --seed 5)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
sql() { "$cli" sql --root "$dir/root" --case "$guid" "$@"; }

first=$(sql --db system SelectWorkspaces "J8 Pro" | head -1)
[ "$first" = "1|DefaultWorkspace|J8ProWorkspacePropertyTableDefault|30|16777215|1|J8 Pro" ] ||
  fail "workspaces: $first"
[ "$(sql --db system GetMaxWorkspaceId)" = 7 ] || fail "max workspace id"
[ "$(sql --db patient IsTableExist PatientBasicInfo)" = 1 ] || fail "patient database"
[ "$(sql --db system SelectRuleSpo2)" = "180|5|4" ] || fail "SpO2 rule: $(sql --db system SelectRuleSpo2)"
[ "$(status sql --db system QueryInt)" = 2 ] || fail "a query on the wrong database"
[ "$(status sql --db analysis QueryInt)" = 1 ] || fail "a missing analysis database"
[ "$(status sql --db system SelectWorkspaceProperties PatientBasicInfo)" = 1 ] || fail "a refused table name"
[ "$(status "$cli" sql --root "$dir/root" --case "{00000000-0000-4000-8000-000000000000}" --db system \
  GetMaxWorkspaceId)" = 1 ] || fail "an unknown case"

# An analysis database with the events table as the suite declares it.
mkdir -p "$record/Night"
sqlite3 "$record/Night/SingleAnalysis" "CREATE TABLE 'EventsLogTable' ('ID' INTEGER DEFAULT (null),
  'EventsLog_ConfirmedFlag' BOOL DEFAULT (null),'EventsLog_FrameIndex' INTEGER DEFAULT (null),
  'EventsLog_EventSubtypeNum' INTEGER DEFAULT (null),'StartTime' LONG DEFAULT (null),'Duration' LONG DEFAULT (null),
  'Detail' TEXT DEFAULT (null),'EventsLog_MarkerType' INTEGER DEFAULT (null),
  'EventsLog_EventTypeNum' INTEGER DEFAULT (null),'EventsLog_WaveNumber' INTEGER DEFAULT (null));
  INSERT INTO EventsLogTable VALUES (4, 1, 2, 1, 31000, 12000, '', 0, 5, 6);
  INSERT INTO EventsLogTable VALUES (9, 0, 2, 1, 50000, 11000, '', 0, 5, 6);"
[ "$(sql --db analysis --analysis Night QueryInt)" = 9 ] || fail "QueryInt on the analysis"
[ "$(sql --db analysis --analysis Night CountEventsPerEpoch 5 1)" = "2|2" ] || fail "events per epoch"
[ "$(sql --db analysis --analysis Night SelectEventsLog 5 | head -1)" = "4|1|2|1|31000|12000||0|5|6" ] ||
  fail "events"
[ "$(status sql --db analysis --analysis ../Night QueryInt)" = 1 ] || fail "an analysis name with a folder"
echo ok
