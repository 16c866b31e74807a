#!/usr/bin/env bash
# Outside check of the data roots make-study writes: sqlite3 reads the
# databases, recording-probe the recordings.
set -euo pipefail
tool=$1
probe=$2
# A memory file system where there is one: SQLite waits for the disk otherwise.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "make-study-test: $*"; exit 1; }

# Usage: --help succeeds; a wrong argument fails with 2 and writes nothing.
"$tool" --help | grep -q -- "--root OUT" || fail "help text"
set +e
"$tool" --root "$dir/refused" --hours 99 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] || fail "a wrong argument gave $rc"
[ ! -e "$dir/refused" ] || fail "a wrong argument wrote $dir/refused"
# The record-folder mode (checked in full by review-probe-outside-check) takes
# its folder alone: not beside --root, and without the case options.
"$tool" --help | grep -q -- "make-study OUT" || fail "help text of the record-folder mode"
for args in "--root $dir/r1 $dir/r2" "$dir/r3 --cases 2" "$dir/r4 --default-analysis"; do
  set +e
  # shellcheck disable=SC2086
  "$tool" $args 2>/dev/null; rc=$?
  set -e
  [ "$rc" = 2 ] || fail "make-study $args gave $rc"
done
[ -z "$(ls -A "$dir")" ] || fail "a refused command line wrote $(ls -A "$dir")"

out=$("$tool" --root "$dir/one" --model J8Pro --hours 0.2 --seed 3)
keys=$(printf '%s\n' "$out" | cut -d= -f1 | tr '\n' ' ')
[ "$keys" = "root sysdb guid record personaldb recording " ] || fail "printed keys: $keys"
value() { printf '%s\n' "$out" | sed -n "s/^$1=//p"; }
sysdb=$(value sysdb)
guid=$(value guid)
record=$(value record)
recording=$(value recording)
[ "$(sqlite3 "$sysdb" 'select count(*) from PatientBasicInfo')" = 1 ] || fail "patient rows"
row=$(sqlite3 "$sysdb" "select GUID, DeviceModel, DataSource, Duration, FilePath from PatientBasicInfo")
[ "$row" = "$guid|J8 Pro|1|00:12:00|$(dirname "$record")" ] || fail "patient row: $row"
[ "$(sqlite3 "$(value personaldb)" 'select GUID from PatientBasicInfo')" = "$guid" ] || fail "personal row"
[ "$recording" = "$record/PC_RawData" ] || fail "recording folder $recording"
for f in hypnogram.csv events.csv Signal.time; do
  [ -f "$recording/$f" ] || fail "$f missing"
done
[ "$(sqlite3 "$sysdb" 'pragma integrity_check')" = ok ] || fail "integrity"

# The recording holds the J8 Pro's channels (its default table without the
# ventilator channels, which belong to a ventilator recording).
info=$("$probe" info "$recording")
got=$(printf '%s\n' "$info" | sed -n 's/^channel \([0-9]*\) .*/\1/p' | sort -n | tr '\n' ' ')
want=$(sqlite3 "$sysdb" "select WaveNumber from J8ProChannelInfoTable where WaveNumber not in (65, 66, 67)" |
  sort -n | tr '\n' ' ')
[ "$got" = "$want" ] || fail "channels: $got, expected $want"
printf '%s\n' "$info" | grep -q '^seconds 720$' || fail "length: $info"

# A root that is not empty is refused.
set +e
"$tool" --root "$dir/one" 2>/dev/null; rc=$?
set -e
[ "$rc" = 1 ] || fail "a second run into the same root gave $rc"

# Case options: two cloud cases from a card download without time index,
# with a stored model and duration of their own.
out=$("$tool" --root "$dir/two" --model J8 --hours 0.05 --seed 8 --cases 2 --source 0x10002 \
  --no-time-file --patient-model "J8 Plus" --stored-duration 100)
[ "$(printf '%s\n' "$out" | grep -c '^guid=')" = 2 ] || fail "two cases: $out"
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
rows=$(sqlite3 "$sysdb" "select DeviceModel, DataSource, Duration from PatientBasicInfo" | sort -u)
[ "$rows" = "J8 Plus|65538|00:01:40" ] || fail "case rows: $rows"
while IFS= read -r r; do
  case "$r" in */SD_RawData) ;; *) fail "recording folder $r" ;; esac
  [ ! -e "$r/Signal.time" ] || fail "time index left in $r"
  [ -f "$r/SignalCfg.kxft" ] || fail "channel list missing in $r"
done < <(printf '%s\n' "$out" | sed -n 's/^recording=//p')
[ "$(printf '%s\n' "$out" | sed -n 's/^guid=//p' | sort -u | wc -l)" = 2 ] || fail "GUIDs not distinct"
# An exact length and the analysis "Default" a finished recording leaves.
for bad in 24:00:01 07:60:00 7:00 00:02:59 x; do
  set +e
  "$tool" --root "$dir/bad" --duration "$bad" 2>/dev/null; rc=$?
  set -e
  [ "$rc" = 2 ] || fail "--duration $bad gave $rc"
  [ ! -e "$dir/bad" ] || fail "--duration $bad wrote $dir/bad"
done
out=$("$tool" --root "$dir/three" --model J8 --duration 00:12:05 --hours 3 --default-analysis)
[ "$(printf '%s\n' "$out" | cut -d= -f1 | tail -1)" = analysisdb ] || fail "no analysisdb= line: $out"
adb=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
[ "$adb" = "$record/Default/SingleAnalysis" ] || fail "analysis database $adb"
printf '%s\n' "$("$probe" info "$(printf '%s\n' "$out" | sed -n 's/^recording=//p')")" | grep -q '^seconds 725$' ||
  fail "length of --duration 00:12:05"
row=$(sqlite3 "$record/PersonalDB" "select DataSource, AnalysisName, StartTimeExceptAbandon from AnalysisDataTable")
[ "$row" = "1|Default|2024-03-01 22:00:00" ] || fail "analysis row: $row"
[ "$(sqlite3 "$sysdb" 'select AnalysisStatus from PatientBasicInfo')" = 1 ] || fail "analysed mark"
[ "$(sqlite3 "$adb" 'select count(*) from IniParametersTable; select count(*) from SleepStageLogTable')" = \
  "$(printf '0\n0')" ] || fail "range or stages made before the review opened Default"
[ "$(sqlite3 "$adb" 'select count(*) from ChannelInfoTable where WaveNumber in (65, 66, 67)')" = 0 ] ||
  fail "ventilator channels without a ventilator recording"
[ "$(sqlite3 "$adb" 'select count(*) from ChannelInfoTable')" -gt 5 ] || fail "channel table"
[ "$(sqlite3 "$adb" 'pragma integrity_check')" = ok ] || fail "integrity of the analysis database"
echo ok
