#!/usr/bin/env bash
# Outside check of the databases studystore-probe makes: sqlite3 must find
# them intact, with the table definitions of the suite.
set -euo pipefail
probe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$probe" create-sys "$dir/SysDB" >/dev/null
"$probe" create-personal "$dir/PersonalDB" >/dev/null
"$probe" create-analysis "$dir/it's SingleAnalysis" >/dev/null
# Running the set-up again on an existing file changes nothing.
"$probe" create-analysis "$dir/it's SingleAnalysis" >/dev/null

for f in "$dir/SysDB" "$dir/PersonalDB" "$dir/it's SingleAnalysis"; do
  [ "$(sqlite3 "$f" 'pragma integrity_check')" = ok ] || { echo "integrity: $f"; exit 1; }
done

tables=$("$probe" tables "$dir/it's SingleAnalysis" | tr '\n' ' ')
[ "$tables" = "EventsLogTable SleepStageFragmentTable SleepStageLogTable sqlite_sequence " ] || { echo "tables: $tables"; exit 1; }

sql=$(sqlite3 "$dir/PersonalDB" "select sql from sqlite_master where name='SleepStageLogTable'")
expected="CREATE TABLE 'SleepStageLogTable' ('SleepLog_ConfirmedFlag' BOOL DEFAULT (null),'SleepLog_FrameIndex' INTEGER DEFAULT (null),'SleepLog_SleepStage' INTEGER DEFAULT (null),'SleepLog_MarkerType' INTEGER DEFAULT (null))"
[ "$sql" = "$expected" ] || { echo "schema: $sql"; exit 1; }

if "$probe" create-sys "$dir/missing/SysDB" 2>/dev/null; then
  echo "no failure for an unopenable file"; exit 1
fi
echo ok
