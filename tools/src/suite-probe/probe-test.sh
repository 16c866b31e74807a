#!/usr/bin/env bash
# Checks suite-probe against the worked values of the patient dialogs and
# controls, and the edit-mode round trip with sqlite3 on the system database.
# The value checks run in one process (batch mode): each line is a command
# and the output it must print.
set -euo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat > "$work/cases" <<'CASES'
height 30 300 29.9 030 1. .5		ok ok bad bad bad bad
height 300.1 170 170.5 0		bad ok ok bad
weight 1 0.5 500		ok bad ok
age 1 120 0 121		ok ok bad bad
measure 0 0.5 999.9 1000 00		ok ok ok bad bad
rq-measure 0 0.5 120 170.		bad ok ok ok
bmi 170 70		24.221
bmi 170 ""		-
rq-duration 22:00 06:00		28800
rq-duration 23:15 06:45		27000
rq-duration 08:00 17:30		34200
rq-duration 22:10 22:50		2400
rq-duration 22:00:00 22:00:00		86400
bytes 张三李四王五赵六钱七 --codepage GBK		20
bytes 张三李四王五赵六钱七孙 --codepage GBK		22
bytes 张 --codepage WINDOWS-1252		unrepresentable
bytes Zoë --codepage WINDOWS-1252		3
pngbutton 400x50		100x50
stretch 30 10 100		10 10 10 10 10 10 10 10
stretch 30 10 95		10 10 10 10 10 10 10 5
stretch 30 10 20		
badge 7		circle
badge 12		rounded
badge 999+		rounded
badge ""		none
gauge 10 6.0		yellow 30 6.0h
gauge 10 6.01		green 30 6.0h
gauge 0 3		yellow 0 3.0h
splash-pos 1920 1040 600 400		660,320
rq-duration 25:00 06:00		<exit 2>
pngbutton 400		<exit 2>
stretch 30 ten 95		<exit 2>
frobnicate		<exit 2>
CASES
cut -f1 "$work/cases" | "$probe" batch > "$work/got" 2>/dev/null || true
cut -f3 "$work/cases" > "$work/wanted"
if ! diff <(paste <(cut -f1 "$work/cases") "$work/got") <(paste <(cut -f1 "$work/cases") "$work/wanted") \
     > "$work/diff"; then
  echo "FAIL: suite-probe gave other results (< got, > wanted):"
  cat "$work/diff"
  failures=$((failures + 1))
fi

# The command line itself: usage on a wrong call (nothing written) and on --help.
rc=0; out=$("$probe" height 2>/dev/null) || rc=$?
if [ "$rc" -ne 2 ] || [ -n "$out" ]; then
  echo "FAIL: 'suite-probe height' exited $rc with '$out'"
  failures=$((failures + 1))
fi
"$probe" --help | grep -q "^usage: suite-probe" || { echo "FAIL: --help"; failures=$((failures + 1)); }

# Edit mode keeps the protocol name and the watch keeper.
if out=$("$probe" edit-roundtrip "$work/home" 2>"$work/err"); then
  db=$(sed -n 1p <<<"$out")
  guid=$(sed -n 2p <<<"$out")
  got=$(sqlite3 "$db" "SELECT ProtocolName || '|' || WatchKeeper || '|' || Name FROM PatientBasicInfo WHERE GUID='$guid';")
  if [ "$got" != "PSG full night|R. Ito|Grace Hopper" ]; then
    echo "FAIL: after the edit-mode round trip the system database holds '$got'"
    failures=$((failures + 1))
  fi
else
  echo "FAIL: edit-roundtrip: $(cat "$work/err")"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "suite-probe: all checks passed"
