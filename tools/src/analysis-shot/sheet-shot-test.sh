#!/usr/bin/env bash
# Outside check of analysis-shot --sheet: the ECG and SpO2 rule sheets of a J8 Pro study of make-study
# pictured off screen, the eye sheet opening on its display page as the program's does (its event
# types listed), and a page the sheet does not have refused.
#   sheet-shot-test.sh ANALYSIS_SHOT MAKE_STUDY LANG_FILE
set -euo pipefail
shot=$1
makestudy=$2
lang=$3
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "sheet-shot-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.1 --seed 3 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
export QT_QPA_PLATFORM=offscreen
for sheet in ecg spo2; do
  "$shot" --root "$dir/root" --case "$guid" --name Default --sheet "$sheet" --out "$dir/$sheet.png" >/dev/null 2>&1 ||
    fail "no picture of the $sheet sheet"
  file "$dir/$sheet.png" | grep -q 'PNG image data' || fail "$sheet.png is no PNG"
done
"$shot" --root "$dir/root" --case "$guid" --name Default --sheet eye --out "$dir/eye.png" --texts "$dir/eye.txt" \
  >/dev/null 2>&1 || fail "no picture of the eye sheet"
while IFS= read -r type; do
  grep -qxF "$type" "$dir/eye.txt" || fail "the eye sheet's display page does not list \"$type\""
done < <(sed -n 's/^EYE_MOVEMENT_EVENT_SUBTYPE_[A-Za-z]*=//p' "$lang")
if "$shot" --root "$dir/root" --case "$guid" --name Default --sheet ecg --sheet-page 7 --out "$dir/x.png" \
  >/dev/null 2>&1; then
  fail "page 7 of the ECG sheet pictured"
fi
if "$shot" --root "$dir/root" --case "$guid" --name Default --sheet nosuch --out "$dir/x.png" >/dev/null 2>&1; then
  fail "an unknown sheet accepted"
fi
echo "sheet-shot-test: ok"
