#!/usr/bin/env bash
# Checks rule-probe: the pages per model, and bad-data Add and Delete on a
# study of make-study, with sqlite3 on its analysis database.
set -euo pipefail
probe=$1
makestudy=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ "$("$probe" pages 0x60001 | wc -l)" = 6 ] || fail "J8 pages"
[ "$("$probe" pages 0x60002 | wc -l)" = 7 ] || fail "J8 Plus pages"
[ "$("$probe" pages 0x60003 | wc -l)" = 10 ] || fail "J8 Elite pages"
[ "$("$probe" pages 0x60004 | wc -l)" = 10 ] || fail "J8 Pro pages"
"$probe" pages 0x60004 | grep -qx CharacteristicWave && fail "characteristic-wave page in the tree"

"$makestudy" "$work/OUT" --hours 0.05 > /dev/null
db="$work/OUT/Default/SingleAnalysis"
channels="SELECT * FROM ChannelInfoTable ORDER BY WaveNumber"
before=$(sqlite3 "$db" "$channels")
[ "$("$probe" baddata "$work/OUT" add 50 50)" = refused ] || fail "50/50 accepted"
added=$("$probe" baddata "$work/OUT" add 49 50)
case $added in added\ *) ;; *) fail "49/50: $added" ;; esac
name=${added#added }
[ "$(sqlite3 "$db" "SELECT LowerLimit, UpperLimit FROM RuleBadDataTable WHERE ChannelName='$name'")" = "49|50" ] ||
  fail "limit row of $name"
[ "$(sqlite3 "$db" "SELECT BadDataSettedFlag FROM ChannelInfoTable WHERE WaveName='$name'")" = 1 ] || fail "flag set"
# Only that channel's row differs, and only in its flag.
[ "$(sqlite3 "$db" "$channels" | diff <(echo "$before") - | grep -c '^>')" = 1 ] || fail "more than one channel row changed"
[ "$(sqlite3 "$db" "SELECT * FROM ChannelInfoTable WHERE WaveName<>'$name' ORDER BY WaveNumber")" = \
  "$(echo "$before" | grep -v "|$name|")" ] || fail "another channel row changed"
[ "$("$probe" baddata "$work/OUT" delete)" = "deleted $name" ] || fail "delete"
after=$(sqlite3 "$db" "$channels")
[ "$before" = "$after" ] || fail "channel table changed by add and delete"
[ -z "$(sqlite3 "$db" "SELECT * FROM RuleBadDataTable WHERE ChannelName='$name'")" ] || fail "limit row left"
# The numeric pages.
[ "$("$probe" resp 11 10 8 300)" = "refused ANALYSIS_APN_DROP_VALUE_MUST_NO_MORE_THAN_HYP_DROP_VALUE" ] ||
  fail "apnea over hypopnea"
[ "$("$probe" resp 10 10 300 300)" = accepted ] || fail "10/10 300/300"
[ "$("$probe" resp 10 10 7 300 2>/dev/null)" = "refused ANALYSIS_EFFECTIVE_INTERVAL" ] || fail "minimum 7"
[ "$("$probe" leg-duration 0.5)" = 500 ] || fail "0.5 s"
[ "$("$probe" leg-duration 2.3)" = 2300 ] || fail "2.3 s"
[ "$("$probe" leg-duration 1.2.3)" = refused ] || fail "two decimal points"
[ "$("$probe" st-preview 1250)" = "request 2000 4000 first 187" ] || fail "ST preview at 1250 ms"
others="SELECT * FROM RuleSpo2Table; SELECT * FROM RuleLegMovementTable; SELECT * FROM RuleECGTable;
  SELECT * FROM RuleEcgSTTable; SELECT * FROM EventTypeToEventSubtype; SELECT * FROM EventTypeNumberToWaveNumberTable"
resp="SELECT HYPDropThresh, APNDropThresh, MinTime, MaxTime FROM RuleRespirationTable"
before=$(sqlite3 "$db" "$others")
[ "$("$probe" resp 20 60 12 120 "$work/OUT")" = applied ] || fail "respiration apply"
[ "$(sqlite3 "$db" "$resp")" = "60|20|12|120" ] || fail "respiration row: $(sqlite3 "$db" "$resp")"
[ "$(sqlite3 "$db" "$others")" = "$before" ] || fail "another table changed"
[ "$("$probe" resp 20 60 12 120 "$work/OUT")" = unchanged ] || fail "second apply"
echo ok
