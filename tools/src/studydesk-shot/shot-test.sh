#!/usr/bin/env bash
# studydesk-shot writes every picture; the data manager's main window and
# its card dialogs show no raw text key (shot-check on their texts), the card
# dialogs show English texts only, and the removable disks' list its column
# headers.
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
for name in removable-disks card-form; do
  "$check" "$dir/out/$name.png" --texts "$dir/out/$name.txt" --lang "$lang" || fail "raw text keys in $name"
  # The English build shows no Chinese (CJK ideographs, full-width forms).
  python3 -c 'import re,sys; sys.exit(1 if re.search("[\u3000-\u9fff\uff00-\uffef]", open(sys.argv[1], encoding="utf-8").read()) else 0)' \
    "$dir/out/$name.txt" || fail "$name shows texts that are not English: $(tr '\n' '|' <"$dir/out/$name.txt")"
done
for key in name total used free; do
  header=$(sed -n "s/^studydesk_removable_disks_$key=//p" "$lang")
  grep -qxF "$header" "$dir/out/removable-disks.txt" || fail "the removable disks' list lacks its header \"$header\""
done
echo "studydesk-shot-check: ok"
