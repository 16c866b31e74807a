#!/usr/bin/env bash
# The acquisition's main window while it records from the recorder simulator
# (acq-gallery mainframe): no raw text key among its texts and, with --ecg,
# R waves on the live ECG rows of a synthetic night (shot-check reads the
# picture's pixels).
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
night=()
if [ "$ecg" = --ecg ]; then
  # A synthetic night's ECG, played as a recorder sends it, has R waves at the
  # live view's default sensitivity; the simulator's own waveforms do not.
  "$(dirname "$gallery")/synth-night" --model J8Pro --hours 0.05 --seed 3 "$dir/night" >/dev/null 2>&1 ||
    fail "synth-night"
  night=(--night "$dir/night")
fi
regions=$("$gallery" mainframe "$dir/main.png" --texts "$dir/texts.txt" "${night[@]}" 2>"$dir/err") ||
  fail "acq-gallery: $(tail -3 "$dir/err")"
args=(--texts "$dir/texts.txt" --lang "$lang")
if [ "$ecg" = --ecg ]; then
  rows=$(printf '%s\n' "$regions" | sed -n 's/^ecg=//p')
  [ -n "$rows" ] || fail "no ECG row in the live view: $regions"
  for row in $rows; do args+=(--spikes "$row:8"); done
fi
"$check" "$dir/main.png" "${args[@]}" || fail "the picture shows what a user should not see"
echo "acq-gallery-main-window: ok"
