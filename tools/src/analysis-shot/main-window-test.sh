#!/usr/bin/env bash
# The review program's main window as a user first sees it: a synthetic
# night opened and analysed by the automatic analysis, the picture checked
# by shot-check (no raw text key among the window's texts or in the log, the
# hypnogram navigator drawn) and, with --ecg, R waves on the ECG rows.
#   main-window-test.sh SHOT MAKE_STUDY ANALYSIS_CLI SHOT_CHECK LANG_FILE [--ecg]
set -euo pipefail
shot=$1
makestudy=$2
cli=$3
check=$4
lang=$5
ecg=${6:-}
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-shot-main-window: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.3 --seed 2 --ahi 25 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
"$cli" auto --root "$dir/root" --case "$guid" --name Default --job all >/dev/null ||
  fail "the automatic analysis failed"
regions=$("$shot" --root "$dir/root" --case "$guid" --name Default --out "$dir/main.png" --texts "$dir/texts.txt" \
  --pos 600 2>"$dir/err") || fail "analysis-shot: $(tail -3 "$dir/err")"
navigator=$(printf '%s\n' "$regions" | sed -n 's/^navigator=//p')
[ -n "$navigator" ] || fail "no navigator in the window: $regions"
args=(--texts "$dir/texts.txt" --lang "$lang" --log "$dir/root/documents/Kestrov Files/Log/Analysis.log"
  --nonempty "$navigator:0.04")
if [ "$ecg" = --ecg ]; then
  rows=$(printf '%s\n' "$regions" | sed -n 's/^ecg=//p')
  [ -n "$rows" ] || fail "no ECG row in the window: $regions"
  for row in $rows; do args+=(--spikes "$row:8"); done
fi
"$check" "$dir/main.png" "${args[@]}" || fail "the picture shows what a user should not see"
echo "analysis-shot-main-window: ok"
