#!/usr/bin/env bash
# Outside check of the databases studystore-probe makes: sqlite3 must find
# them intact, with the table definitions of the suite.
set -euo pipefail
probe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The camera password of the connection settings is sealed under a per-user key.
export XDG_CONFIG_HOME="$dir/config"

"$probe" create-sys "$dir/SysDB" >/dev/null
"$probe" create-personal "$dir/PersonalDB" >/dev/null
"$probe" create-analysis "$dir/it's SingleAnalysis" >/dev/null
# Running the set-up again on an existing file changes nothing.
"$probe" create-analysis "$dir/it's SingleAnalysis" >/dev/null

for f in "$dir/SysDB" "$dir/PersonalDB" "$dir/it's SingleAnalysis"; do
  [ "$(sqlite3 "$f" 'pragma integrity_check')" = ok ] || { echo "integrity: $f"; exit 1; }
done

tables=" $("$probe" tables "$dir/it's SingleAnalysis" | tr '\n' ' ')"
for t in EventsLogTable SleepStageFragmentTable SleepStageLogTable sqlite_sequence \
         TechnicianMarkerLogTable PositionFragmentTable IniParametersTable RuleBadDataTable RuleSpo2Table \
         RuleSnoreTable RuleRespirationTable RuleECGTable RuleEcgSTTable RuleLegMovementTable HRVLogTable \
         PTTInfoTable RWaveTable STInfoTable; do
  case "$tables" in *" $t "*) ;; *) echo "tables: $t missing from$tables"; exit 1 ;; esac
done
# Each rule table carries its default row once, also after a second set-up run.
[ "$(sqlite3 "$dir/SysDB" 'select count(*) from RuleSpo2Table')" = 1 ] || { echo "rule rows"; exit 1; }

sql=$(sqlite3 "$dir/PersonalDB" "select sql from sqlite_master where name='SleepStageLogTable'")
expected="CREATE TABLE 'SleepStageLogTable' ('SleepLog_ConfirmedFlag' BOOL DEFAULT (null),'SleepLog_FrameIndex' INTEGER DEFAULT (null),'SleepLog_SleepStage' INTEGER DEFAULT (null),'SleepLog_MarkerType' INTEGER DEFAULT (null))"
[ "$sql" = "$expected" ] || { echo "schema: $sql"; exit 1; }

# Every recorder model's channel, trend and workspace tables hold their
# default rows once, also after a second set-up run.
"$probe" create-sys "$dir/SysDB" >/dev/null
counts=""
for m in J8 J8Plus J8Elite J8Pro RQ600A RQ600B RQ1000C; do
  counts="$counts $(sqlite3 "$dir/SysDB" "select (select count(*) from ${m}ChannelInfoTable) || '/' || (select count(*) from ${m}TrendTable) || '/' || (select count(*) from ${m}WorkspacePropertyTableDefault)")"
done
[ "$counts" = " 14/12/11 17/18/14 21/20/18 30/21/27 5/6/5 7/10/7 8/10/8" ] || { echo "definition rows:$counts"; exit 1; }
[ "$(sqlite3 "$dir/SysDB" "select count(*) from WorkspaceDataTable where WorkspaceName='DefaultWorkspace'")" = 7 ] || { echo "workspaces"; exit 1; }
spo2=$(sqlite3 "$dir/SysDB" "select Zoom, Sensitivity, typeof(Sensitivity), LowPassFilterRecommend from J8ProChannelInfoTable where WaveNumber=21")
[ "$spo2" = "25670|-1.0|real|-" ] || { echo "J8 Pro SpO2: $spo2"; exit 1; }

# Catalogues and channel selections by device type code, once also after a
# second set-up run; the review-window settings hold their one default row.
"$probe" create-analysis "$dir/Pro" 0x60004 >/dev/null
"$probe" create-analysis "$dir/Pro" 0x60004 >/dev/null
"$probe" create-analysis "$dir/RQ" 0x30001 >/dev/null
pro=$(sqlite3 "$dir/Pro" "select (select count(*) from EventTypeToEventSubtype) || '/' || (select count(distinct MessageID) from EventTypeToEventSubtype) || '/' || (select count(*) from EventTypeNumberToWaveNumberTable) || '/' || (select count(*) from CharacteristicWaveToWaveNumber) || '/' || (select count(*) from SleepStageToWaveNumber) || '/' || (select count(*) from TechnicianMarkerTable) || '/' || (select count(*) from SleepStageTypeTable)")
[ "$pro" = "62/62/19/12/8/43/6" ] || { echo "J8 Pro catalogues: $pro"; exit 1; }
rq=$(sqlite3 "$dir/RQ" "select (select count(*) from EventTypeToEventSubtype) || '/' || (select count(*) from EventTypeNumberToWaveNumberTable) || '/' || (select count(*) from SleepStageTypeTable) || '/' || (select count(*) from sqlite_master where name in ('CharacteristicWaveToWaveNumber', 'SleepStageToWaveNumber'))")
[ "$rq" = "20/3/3/0" ] || { echo "RQ-600A catalogues: $rq"; exit 1; }
[ "$(sqlite3 "$dir/SysDB" 'select * from SysSettingTable')" = "16777215|16777215|16777215|16777215|1|30|50|1|1|30|1|30" ] || { echo "SysSettingTable"; exit 1; }
if "$probe" create-analysis "$dir/Bad" 6x 2>/dev/null; then
  echo "no failure for a malformed device code"; exit 1
fi

if "$probe" create-sys "$dir/missing/SysDB" 2>/dev/null; then
  echo "no failure for an unopenable file"; exit 1
fi

# Usage on --help (standard output, exit 0) and on wrong arguments (exit 2);
# neither writes a file, nor does listing the tables of a missing file.
mkdir "$dir/quiet"
cd "$dir/quiet"
help=$("$probe" --help) || { echo "--help exited $?"; exit 1; }
case "$help" in usage:*) ;; *) echo "--help printed: $help"; exit 1 ;; esac
for args in "" "frobnicate x" "create-sys" "--bogus x" "create-analysis x 6x"; do
  rc=0
  # shellcheck disable=SC2086
  "$probe" $args >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 2 ] || { echo "'$args' exited $rc, wanted 2"; exit 1; }
done
if "$probe" tables missing.db 2>/dev/null; then
  echo "no failure listing a missing file"; exit 1
fi
[ -z "$(ls -A .)" ] || { echo "usage runs wrote: $(ls -A .)"; exit 1; }
echo ok
