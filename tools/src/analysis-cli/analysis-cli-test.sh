#!/usr/bin/env bash
# Outside check of analysis-cli on a data root written by make-study.
set -euo pipefail
cli=$1
makestudy=$2
langdir=$3
# A memory file system where there is one: SQLite waits for the disk otherwise.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-test: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }

"$cli" --help >"$dir/help" || fail "help exit code"
grep -q "context-split" "$dir/help" || fail "help text"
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

# The study choice: opening "Default" of a 7:00:15 J8 night twice prepares it once.
out=$("$makestudy" --root "$dir/night" --model J8 --duration 07:00:15 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
adb=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
for opening in 1 2; do
  ctx=$("$cli" open-analysis --root "$dir/night" --case "$guid" --name Default)
done
[ "$(sqlite3 "$adb" "select * from IniParametersTable; select count(*) from SleepStageLogTable")" = \
  "$(printf '0|1|840|841\n841')" ] || fail "Default opened twice: $(sqlite3 "$adb" 'select * from IniParametersTable')"
[ "$(printf '%s\n' "$ctx" | grep -E '^(model|devicetype|seconds|epochs|analysisdb)=' | tr '\n' ' ')" = \
  "model=J8 devicetype=0x60001 seconds=25213 epochs=841 analysisdb=$adb " ] || fail "context: $ctx"
[ "$(status "$cli" open-analysis --root "$dir/night" --case "$guid" --name Night)" = 1 ] ||
  fail "opening an analysis the case lacks"

row=$("$cli" cases --root "$dir/night")
[ "$row" = "$guid|1|0|0|0|Synthetic Case 1|Male|2024-03-01 22:00:02|07:00:13|SYN-1-1|make-study|Synthetic night|J8|PC recording|2024-03-01 22:00:00" ] ||
  fail "cases: $row"
[ -z "$("$cli" cases --root "$dir/night" --local 0)" ] || fail "cases of the cloud only"
[ "$(status "$cli" cases --root "$dir/night" --cloud 2)" = 2 ] || fail "a filter that is no 0 or 1"

# Names.
for name in ".." "a/b"; do
  [ "$(status "$cli" check-name "$name")" = 1 ] || fail "check-name accepted '$name'"
done
said=$("$cli" check-name "a:b" 2>&1 >/dev/null || true)
[ "$said" = "analysis-cli: refused: ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER" ] ||
  fail "check-name names the refusal's key: $said"
[ "$("$cli" check-name "Night 2")" = "Night 2" ] || fail "check-name Night 2"
[ "$(status "$cli" check-name Default --root "$dir/night" --case "$guid")" = 1 ] || fail "an existing name"

# A new analysis: its folder, database and row; a second one of that name is refused.
ctx=$("$cli" new-analysis --root "$dir/night" --case "$guid" --name "Night 2")
[ "$(printf '%s\n' "$ctx" | sed -n 's/^analysisdb=//p')" = "$record/Night 2/SingleAnalysis" ] || fail "new: $ctx"
[ "$(sqlite3 "$record/PersonalDB" "select AnalysisName, DurationExceptAbandon from AnalysisDataTable where \
  AnalysisName = 'Night 2'")" = "Night 2|1899-12-30 07:00:13" ] || fail "new analysis row"
[ "$(sqlite3 "$record/Night 2/SingleAnalysis" 'select count(*) from SleepStageLogTable')" = 841 ] ||
  fail "stages of the new analysis"
[ "$(status "$cli" new-analysis --root "$dir/night" --case "$guid" --name "Night 2")" = 1 ] || fail "a second Night 2"
[ "$(status "$cli" new-analysis --root "$dir/night" --case "$guid" --name "../Night")" = 1 ] || fail "../Night"
[ ! -e "$(dirname "$record")/Night" ] || fail "a folder outside the record"
[ "$("$cli" context --root "$dir/night" --case "$guid" --name "Night 3" | sed -n 's/^analysis=//p')" = "Night 3" ] ||
  fail "context creates a missing analysis"

# Deleting a case: crafted GUIDs delete nothing; a case without time index goes with its folder.
[ "$(status "$cli" delete-case --root "$dir/night" --guid "{../x}")" = 1 ] || fail "delete-case {../x}"
[ -d "$record" ] || fail "a refused deletion removed the record"
out=$("$makestudy" --root "$dir/broken" --model J8 --hours 0.05 --no-time-file)
bguid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
brecord=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
bsys=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
"$cli" open-analysis --root "$dir/broken" --case "$bguid" --name Default >/dev/null 2>"$dir/asked" &&
  fail "a case without time index opened"
# The repair is offered first, the deletion only after it was declined.
[ "$(grep '^message:' "$dir/asked" | tr '\n' ' ')" = \
  "message: ANALYSIS_RECORDING_REPAIR_QUESTION message: ANALYSIS_CASE_DELETE_QUESTION " ] ||
  fail "questions asked: $(cat "$dir/asked")"
[ -d "$brecord" ] || fail "a case was deleted without being asked to"
[ ! -e "$(printf '%s\n' "$out" | sed -n 's/^recording=//p')/Signal.time" ] ||
  fail "a declined repair wrote the time index"
"$cli" delete-case --root "$dir/broken" --guid "$bguid" >/dev/null || fail "delete-case"
[ ! -e "$brecord" ] || fail "the record folder stayed"
[ "$(sqlite3 "$bsys" 'select count(*) from PatientBasicInfo')" = 0 ] || fail "the system row stayed"

# Cut files: the study opens with the length that is there and names the file and the seconds missing.
out=$("$makestudy" --root "$dir/cut" --model J8 --duration 00:05:00 --default-analysis)
cguid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
crec=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
truncate -s $((512 + 100 * 8)) "$crec/Signal.time"
ctx=$("$cli" context --root "$dir/cut" --case "$cguid" --name Default 2>"$dir/said") || fail "context of a cut index"
[ "$(printf '%s\n' "$ctx" | sed -n 's/^seconds=//p')" = 98 ] || fail "a cut index kept the row's length: $ctx"
grep -q "Signal.time indexes 100 s where the channels hold 300 s: 200 s" "$dir/said" ||
  fail "the cut index was not named: $(cat "$dir/said")"
"$cli" auto --root "$dir/cut" --case "$cguid" --name Default --job spo2 >/dev/null 2>"$dir/said" ||
  fail "auto on a cut index"
grep -q "200 s of recorded data are not indexed" "$dir/said" || fail "auto said nothing: $(cat "$dir/said")"
echo ok
