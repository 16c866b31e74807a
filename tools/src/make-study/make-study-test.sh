#!/usr/bin/env bash
# Outside check of the data roots make-study writes: sqlite3 reads the
# databases, recording-probe the recordings. Texts go to grep -q as here-strings,
# never through a pipe: bash's printf writes line by line, and a grep -q that
# leaves at its first match makes a later write fail (SIGPIPE), which pipefail
# turns into a failed check whenever the machine is busy enough to run grep
# between two writes.
set -euo pipefail
tool=$1
probe=$2
# A memory file system where there is one: SQLite waits for the disk otherwise.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "make-study-test: $*"; exit 1; }

# Usage: --help succeeds; a wrong argument fails with 2 and writes nothing.
# The help is read whole first: grep -q may leave before a long text is written.
"$tool" --help >"$dir/help.txt" || fail "--help failed"
grep -q -- "--root OUT" "$dir/help.txt" || fail "help text"
set +e
"$tool" --root "$dir/refused" --hours 99 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] || fail "a wrong argument gave $rc"
[ ! -e "$dir/refused" ] || fail "a wrong argument wrote $dir/refused"
# The record-folder mode (checked in full by review-probe-outside-check) takes
# its folder alone: not beside --root, and without the case options.
grep -q -- "make-study OUT" "$dir/help.txt" || fail "help text of the record-folder mode"
rm "$dir/help.txt"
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
grep -q '^seconds 720$' <<<"$info" || fail "length: $info"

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
info=$("$probe" info "$(sed -n 's/^recording=//p' <<<"$out")")
grep -q '^seconds 725$' <<<"$info" || fail "length of --duration 00:12:05: $info"
row=$(sqlite3 "$record/PersonalDB" "select DataSource, AnalysisName, StartTimeExceptAbandon from AnalysisDataTable")
[ "$row" = "1|Default|2024-03-01 22:00:00" ] || fail "analysis row: $row"
[ "$(sqlite3 "$sysdb" 'select AnalysisStatus from PatientBasicInfo')" = 1 ] || fail "analysed mark"
[ "$(sqlite3 "$adb" 'select count(*) from IniParametersTable; select count(*) from SleepStageLogTable')" = \
  "$(printf '0\n0')" ] || fail "range or stages made before the review opened Default"
[ "$(sqlite3 "$adb" 'select count(*) from ChannelInfoTable where WaveNumber in (65, 66, 67)')" = 0 ] ||
  fail "ventilator channels without a ventilator recording"
[ "$(sqlite3 "$adb" 'select count(*) from ChannelInfoTable')" -gt 5 ] || fail "channel table"
[ "$(sqlite3 "$adb" 'pragma integrity_check')" = ok ] || fail "integrity of the analysis database"

# A sleep/wake model without separate apnea kinds (RQ-600A) keeps only what
# its catalogues know: every stored event and epoch has its catalogue row,
# apneas are its apnea, sleep stages its sleep stage.
out=$("$tool" --root "$dir/sw" --model RQ600A --hours 1 --seed 4 --ahi 40 --default-analysis --import-truth)
adb=$(value analysisdb)
[ "$(value mapped)" -gt 0 ] || fail "sleep/wake counts: $out"
orphans=$(sqlite3 "$adb" "select count(*) from EventsLogTable e where not exists (select 1 from
  EventTypeToEventSubtype c where c.EventType_Number = e.EventsLog_EventTypeNum and
  c.EventType_SubtypeNumber = e.EventsLog_EventSubtypeNum);
  select count(*) from SleepStageLogTable s where not exists (select 1 from SleepStageTypeTable t
  where t.SleepType_SubtypeNumber = s.SleepLog_SleepStage)")
[ "$orphans" = "$(printf '0\n0')" ] || fail "rows without a catalogue row: $orphans"
[ "$(sqlite3 "$adb" 'select count(*) from EventsLogTable where EventsLog_EventTypeNum = 5 and
  EventsLog_EventSubtypeNum = 8')" -gt 0 ] || fail "no apnea stored as the model's apnea"
[ "$(sqlite3 "$adb" "select count(*) from SleepStageLogTable where SleepLog_SleepStage = (select
  SleepType_SubtypeNumber from SleepStageTypeTable where SleepType_Subtype = 'S')")" -gt 0 ] ||
  fail "no epoch scored as sleep"

# --rate draws a channel at a rate of its own, as an imported file brings it: the recording and the
# channel table of "Default" both hold it; a rate out of range or a channel the model lacks is refused.
out=$("$tool" --root "$dir/fast" --model J8Pro --hours 0.05 --rate LL-RA=4000 --default-analysis)
grep -q '^channel 4882 rate 4000 ' <<<"$("$probe" info "$(value recording)")" || fail "--rate: recording"
[ "$(sqlite3 "$(value analysisdb)" 'select WaveSampleFrequency from ChannelInfoTable where WaveNumber = 4882')" = \
  4000 ] || fail "--rate: channel table"
for args in "--rate LL-RA=5000:2" "--rate LL-RA:2" "--rate XX=250:1"; do
  set +e
  # shellcheck disable=SC2086
  "$tool" --root "$dir/bad" --hours 0.05 ${args%:*} 2>/dev/null; rc=$?
  set -e
  [ "$rc" = "${args##*:}" ] || fail "make-study ${args%:*} gave $rc"
done
rm -rf "$dir/fast" "$dir/bad"

# --suite adds to the data folders the programs read, once per case.
for run in first second; do
  out=$(HOME="$dir/home" XDG_DATA_HOME="" XDG_CONFIG_HOME="" "$tool" --suite --hours 0.1 --seed 9)
  [ -f "$dir/home/Documents/Kestrov Files/SysDB" ] || fail "--suite wrote no system database: $out"
  if [ $run = first ]; then
    [ -d "$(value record)" ] && ! printf '%s\n' "$out" | grep -q '^exists=' || fail "--suite first: $out"
  else
    [ "$(value exists)" = 1 ] || fail "--suite again: $out"
  fi
done
[ "$(sqlite3 "$dir/home/Documents/Kestrov Files/SysDB" 'select count(*) from PatientBasicInfo')" = 1 ] ||
  fail "--suite registered the case twice"

# Scripted content: the record folder holds exactly what the options give.
for args in "--root $dir/r5 --stages 2" "$dir/r6 --hours 1 --stages 2" "$dir/r7 --from $dir --stages 2" \
  "$dir/r8 --vtlt 1:8:0:2024-03-01_22:00:00" "$dir/r9 --patient Bogus=1" "$dir/r10 --patient Age=x" \
  "$dir/r11 --event 5:1:0" "$dir/r12 --position 1:500:100" "$dir/r13 --stages 2,,3" \
  "$dir/r14 --analysis ../x --stages 2" "$dir/r15 --seconds -1" "$dir/r16 --from $dir --start x"; do
  set +e
  # shellcheck disable=SC2086
  "$tool" $args 2>/dev/null; rc=$?
  set -e
  [ "$rc" = 2 ] || fail "make-study $args gave $rc"
done
for start in "2024-13-01 00:00:00" "2024-03-01 22:00"; do
  set +e
  "$tool" "$dir/r17" --stages 2 --start "$start" 2>/dev/null; rc=$?
  set -e
  [ "$rc" = 2 ] || fail "--start $start gave $rc"
done
set +e
"$tool" "$dir/r18" --vtlt "1:8:0:2024-03-01 22:00:00" 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] || fail "--vtlt without content gave $rc"
[ -z "$(ls -A "$dir" | grep -v '^one$\|^two$\|^three$\|^sw$\|^home$')" ] || fail "a refused command line wrote $(ls -A "$dir")"

out=$("$tool" "$dir/s" --model J8 --analysis Auto --start "2024-05-06 23:10:05" --seconds 90 --stages 2,3 \
  --event 5:1:31000:10000 --event 5:2:0:12000 --position 1:0:60000 --position 3:60000:90000 --spo2 95,96 \
  --pressure 10,12 --vtlt "1:8:0:2024-05-06 23:10:30" --vtlt "2:9:1:2024-05-06 23:11:00" \
  --patient Name=Ann --patient Age=40 --patient Height=166.5)
[ "$(printf '%s\n' "$out" | cut -d= -f1 | tr '\n' ' ')" = "record recording personaldb analysisdb events epochs " ] ||
  fail "scripted keys: $out"
adb=$dir/s/Auto/SingleAnalysis
[ "$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')" = "$adb" ] || fail "scripted analysisdb: $out"
rows=$(sqlite3 "$adb" 'select SleepLog_FrameIndex, SleepLog_SleepStage from SleepStageLogTable order by 1')
[ "$rows" = "$(printf '1|2\n2|3')" ] || fail "stage epochs: $rows"
rows=$(sqlite3 "$adb" "select EventsLog_EventTypeNum, EventsLog_EventSubtypeNum, EventsLog_FrameIndex, StartTime, Duration
  from EventsLogTable order by StartTime")
[ "$rows" = "$(printf '5|2|1|0|12000\n5|1|2|31000|10000')" ] || fail "events: $rows"
rows=$(sqlite3 "$adb" "select PositionValue, StartTime, EndTime from PositionFragmentTable order by StartTime")
[ "$rows" = "$(printf '1|0|60000\n3|60000|90000')" ] || fail "position runs: $rows"
rows=$(sqlite3 "$dir/s/VtltDB" "select Auto_Mode, Press_Treat, Press_Diff from VtltSysSetupTable order by rowid")
[ "$rows" = "$(printf '1|8|0\n2|9|1')" ] || fail "snapshots: $rows"
row=$(sqlite3 "$dir/s/PersonalDB" "select Name, Age, Height + 0, DeviceModel, StartTime from PatientBasicInfo")
[ "$row" = "Ann|40|166.5|J8|2024-05-06 23:10:05" ] || fail "scripted patient: $row"
info=$("$probe" info "$dir/s/PC_RawData")
grep -q '^seconds 90$' <<<"$info" || fail "scripted length: $info"
got=$(printf '%s\n' "$info" | sed -n 's/^channel \([0-9]*\) .*/\1/p' | sort -n | tr '\n' ' ')
[ "$got" = "16 21 " ] || fail "scripted channels: $got"
# Without a signal list or length there is no recording.
out=$("$tool" "$dir/bare" --stages 2,2)
grep -q '^recording=' <<<"$out" && fail "a recording without length: $out"
[ ! -e "$dir/bare/PC_RawData" ] || fail "PC_RawData without length"
[ -f "$dir/bare/Default/SingleAnalysis" ] || fail "default analysis name of a scripted study"

# A synthetic night in an analysis of another name, with its start and patient columns.
out=$("$tool" "$dir/night" --model J8 --hours 0.05 --analysis Scored --start "2024-05-06 23:10:00" \
  --patient Name=Bo --patient Birth="1960-02-03 00:00:00")
[ "$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')" = "$dir/night/Scored/SingleAnalysis" ] ||
  fail "synthetic analysisdb: $out"
[ "$(sqlite3 "$dir/night/PersonalDB" 'select AnalysisName from AnalysisDataTable')" = Scored ] || fail "analysis row"
row=$(sqlite3 "$dir/night/PersonalDB" "select Name, Birth, StartTime from PatientBasicInfo")
[ "$row" = "Bo|1960-02-03|2024-05-06 23:10:00" ] || fail "synthetic patient: $row"
[ "$(sqlite3 "$dir/night/Scored/SingleAnalysis" 'select count(*) from SleepStageLogTable')" -gt 0 ] ||
  fail "synthetic night's stages"
set +e
"$tool" "$dir/late" --hours 0.05 --start "2024-05-06 23:10:05" 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] || fail "a synthetic night's start with seconds gave $rc"
# A cloud case: OUT is the records folder, the study is OUT/{GUID} with every
# analysis named, and its patient is registered in the system database too.
guid=0A1B2C3D-0000-4000-8000-000000000001
out=$("$tool" "$dir/records" --sysdb "$dir/SysDB" --guid "$(printf '%s' "$guid" | tr A-F a-f)" \
  --analysis Auto --analysis Manual --seconds 60)
study="$dir/records/{$guid}"
[ -d "$study/Auto" ] && [ -d "$study/Manual" ] && [ -d "$study/PC_RawData" ] || fail "cloud case folders: $out"
rows=$(sqlite3 "$study/PersonalDB" "select AnalysisName from AnalysisDataTable order by AnalysisName")
[ "$rows" = "$(printf 'Auto\nManual')" ] || fail "cloud case analyses: $rows"
row=$(sqlite3 "$dir/SysDB" "select GUID, FilePath from PatientBasicInfo")
[ "$row" = "{$guid}|$dir/records" ] || fail "cloud case in the system database: $row"
row=$(sqlite3 "$study/PersonalDB" "select GUID, FilePath from PatientBasicInfo")
[ "$row" = "{$guid}|$dir/records" ] || fail "cloud case in its personal database: $row"
set +e
"$tool" "$dir/bad" --guid ../x --seconds 60 2>/dev/null; rc=$?
set -e
[ "$rc" = 2 ] && [ ! -e "$dir/bad" ] || fail "a GUID that is a path gave $rc"
echo ok
