#!/usr/bin/env bash
# Outside check of analysis-cli's rule-page commands on a short study of make-study: what a save
# writes, seen with sqlite3, and that a refused entry writes nothing.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-rule-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.2 --seed 5 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
run() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default "${@:2}"; }
tables() {
  for t in IniParametersTable RuleECGTable RuleLegMovementTable RuleRespirationTable RuleSnoreTable RuleSpo2Table \
    RuleBadDataTable RuleEcgSTTable EventTypeNumberToWaveNumberTable SleepStageToWaveNumber ChannelInfoTable; do
    sqlite3 "$db" "select '$t', * from $t"
  done
}
refused() { # KEY COMMAND...
  local key=$1 before after err
  shift
  before=$(tables)
  if err=$(run "$@" 2>&1 >/dev/null); then fail "accepted: $*"; fi
  [[ "$err" == *"$key"* ]] || fail "$*: expected $key, got $err"
  after=$(tables)
  [ "$before" = "$after" ] || fail "a refused save wrote: $*"
}

# Every channel of type 6 and 8 flagged, so the respiration page must leave them alone.
sqlite3 "$db" "update EventTypeNumberToWaveNumberTable set CurrentMainWaveFlag = 1 where EventTypeNumber != 5"
sqlite3 "$db" "insert into EventTypeNumberToWaveNumberTable values ('Other', 9, 'Flow', 6, 1, 0, 1, 0, 0)"
run rule-save --page resp-channels --checked Flow,Chest >/dev/null
got=$(sqlite3 "$db" "select EventTypeNumber,WaveName,CurrentMainWaveFlag from EventTypeNumberToWaveNumberTable
  where WaveName in ('Flow','Chest','Flow-T','Abdomen') order by 1,2" | tr '\n' ' ')
[ "$got" = "5|Abdomen|0 5|Chest|1 5|Flow|1 5|Flow-T|0 9|Flow|1 " ] || fail "respiration channels: $got"

refused ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT baddata-add --channel C3-M2 --upper 100 --lower 100
run baddata-add --channel C3-M2 --upper 100 --lower 99 >/dev/null
[ "$(sqlite3 "$db" "select * from RuleBadDataTable")" = "C3-M2|100|99" ] || fail "bad-data row"
[ "$(sqlite3 "$db" "select BadDataSettedFlag from ChannelInfoTable where WaveName='C3-M2'")" = 1 ] || fail "flag"
refused RA_Dlg_MessageBox_Content_ChooseChannel baddata-add --channel C3-M2 --upper 10 --lower 1
run baddata-delete --channel C3-M2 >/dev/null
[ -z "$(sqlite3 "$db" "select * from RuleBadDataTable")" ] || fail "bad-data row not deleted"
[ "$(sqlite3 "$db" "select BadDataSettedFlag from ChannelInfoTable where WaveName='C3-M2'")" = 0 ] || fail "flag kept"

refused RULE_ECG_EVENT_IDC_STATIC_BRADYCARDIA_THRESH rule-save --page ecg-params Bradycardia=61
run rule-save --page ecg-params Bradycardia=60 Tachycardia=0100 >/dev/null
[ "$(sqlite3 "$db" "select Bradycardia, Tachycardia from RuleECGTable")" = "60|100" ] || fail "ECG row"
refused RULE_SPO2_IDC_STATIC_SPO2PERCENTAGE rule-save --page spo2 ODPercent=01
refused RULE_SPO2_IDC_STATIC_SPO2MAXTIME rule-save --page spo2 MaxODSecond=12abc
run rule-save --page leg-params SingleMinTime=0.3 >/dev/null
[ "$(sqlite3 "$db" "select SingleMinTime from RuleLegMovementTable")" = 300 ] || fail "leg minimum"
# N: the whole epochs of the recording's length.
n=$(( $(run context | sed -n 's/^seconds=//p') / 30 ))
refused ANALYSIS_END_FRAME_INDEX rule-save --page range Marker=1 Start=1 End=$((n + 1))
run rule-save --page range Marker=1 Start=2 End=$n >/dev/null
[ "$(sqlite3 "$db" "select AnalysisRangeMarker, AnalysisRangeStartFrame, AnalysisRangeEndFrame from IniParametersTable")" = "1|2|$n" ] ||
  fail "range row"
run rule-save --page st J=80 QRS_Num=12 >/dev/null
[ "$(sqlite3 "$db" "select * from RuleEcgSTTable")" = "12|-75|80|132|171" ] || fail "ST row"
refused ANALYSIS_INPUT_ERROR rule-save --page st K=501
echo "analysis-cli-rule-test: ok"
