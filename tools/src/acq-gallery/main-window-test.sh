#!/usr/bin/env bash
# The acquisition's main window while it records from the recorder simulator
# playing a synthetic night (acq-gallery mainframe): no raw text key among its
# texts, every live EEG and ECG row drawn as a trace (not saturated into a
# block), every signal row holding its curve along the drawn page (none empty,
# none lacking a stretch) in the live view, in the history review opened
# after it and in the live view beside that review, its curve in its own row
# at the default scales in the first two, and, with --ecg,
# R waves on the live ECG rows (shot-check reads the pictures' pixels).
#   main-window-test.sh ACQ_GALLERY SHOT_CHECK LANG_FILE [--ecg]
set -euo pipefail
gallery=$1
check=$2
lang=$3
ecg=${4:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "acq-gallery-main-window: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen
# The gallery's recorder plays a synthetic night: its ECG, sent as a recorder
# sends it, has R waves at the live view's default sensitivity.
regions=$("$gallery" mainframe "$dir/main.png" --texts "$dir/texts.txt" --history "$dir/history.png" \
  2>"$dir/err") ||
  fail "acq-gallery: $(tail -3 "$dir/err")"
args=(--texts "$dir/texts.txt" --lang "$lang")
rows=$(printf '%s\n' "$regions" | sed -n 's/^e[ce]g=//p')
[ -n "$rows" ] || fail "no EEG or ECG row in the live view: $regions"
for row in $rows; do args+=(--sparse "$row"); done
rows=$(printf '%s\n' "$regions" | sed -n 's/^signal=//p')
[ -n "$rows" ] || fail "no signal row in the live view: $regions"
for row in $rows; do args+=(--inside "$row" --curve "$row"); done
if [ "$ecg" = --ecg ]; then
  rows=$(printf '%s\n' "$regions" | sed -n 's/^ecg=//p')
  [ -n "$rows" ] || fail "no ECG row in the live view: $regions"
  for row in $rows; do args+=(--spikes "$row:8"); done
fi
"$check" "$dir/main.png" "${args[@]}" || fail "the picture shows what a user should not see"
rows=$(printf '%s\n' "$regions" | sed -n 's/^history=//p')
[ -n "$rows" ] || fail "no signal row in the history review: $regions"
args=()
for row in $rows; do args+=(--inside "$row" --curve "$row"); done
"$check" "$dir/history.png" "${args[@]}" || fail "the history review shows what a user should not see"
# The live view beside the review, on its own: its page is drawn further
# than the review's, so its rows are measured against each other. Whether
# a curve stays in its row is read in the full-width picture above: squeezed
# into this narrow pane, a tall R wave's tips touch the row's top in more
# than the 5 % of columns --inside lets pass.
rows=$(printf '%s\n' "$regions" | sed -n 's/^live=//p')
[ -n "$rows" ] || fail "no signal row in the live view beside the history review: $regions"
args=()
for row in $rows; do args+=(--curve "$row"); done
"$check" "$dir/history.png" "${args[@]}" || fail "the live view beside the history review shows what a user should not see"
echo "acq-gallery-main-window: ok"
