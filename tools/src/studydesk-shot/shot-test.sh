#!/usr/bin/env bash
# studydesk-shot writes every picture, and the data manager's main window
# shows no raw text key (shot-check on its texts).
#   shot-test.sh STUDYDESK_SHOT SHOT_CHECK LANG_FILE
set -euo pipefail
shot=$1
check=$2
lang=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "studydesk-shot-check: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen
"$shot" --out "$dir/out" >"$dir/list" 2>"$dir/err" || fail "studydesk-shot: $(tail -3 "$dir/err")"
for name in main main-logged-in import removable-disks card-form about; do
  file -b "$dir/out/$name.png" | grep -q "PNG image data" || fail "$name.png: $(file -b "$dir/out/$name.png")"
done
"$check" "$dir/out/main.png" --texts "$dir/out/main.txt" --lang "$lang" || fail "raw text keys in the main window"
echo "studydesk-shot-check: ok"
