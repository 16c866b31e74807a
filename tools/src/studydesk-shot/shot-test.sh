#!/usr/bin/env bash
# studydesk-shot writes every picture; the data manager's main window, its
# card dialogs, the montage editor with its new-montage dialog and the cloud
# login, the password-change box and the exit question show no raw text key
# (shot-check on their texts) and English texts only; the removable disks' list
# shows its column headers, the login names its two fields, the password box
# tells the change and the exit question is the data manager's.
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
for name in main main-logged-in import removable-disks card-form about montage-editor new-montage login password-changed exit-question; do
  file -b "$dir/out/$name.png" | grep -q "PNG image data" || fail "$name.png: $(file -b "$dir/out/$name.png")"
done
"$check" "$dir/out/main.png" --texts "$dir/out/main.txt" --lang "$lang" || fail "raw text keys in the main window"
for name in removable-disks card-form montage-editor new-montage login password-changed exit-question; do
  "$check" "$dir/out/$name.png" --texts "$dir/out/$name.txt" --lang "$lang" || fail "raw text keys in $name"
  # The English build shows no Chinese (CJK ideographs, full-width forms).
  python3 -c 'import re,sys; sys.exit(1 if re.search("[\u3000-\u9fff\uff00-\uffef]", open(sys.argv[1], encoding="utf-8").read()) else 0)' \
    "$dir/out/$name.txt" || fail "$name shows texts that are not English: $(tr '\n' '|' <"$dir/out/$name.txt")"
done
for key in name total used free; do
  header=$(sed -n "s/^studydesk_removable_disks_$key=//p" "$lang")
  grep -qxF "$header" "$dir/out/removable-disks.txt" || fail "the removable disks' list lacks its header \"$header\""
done
text_of() { sed -n "s/^$1=//p" "$lang"; }
for key in cloud_platform_login_dlg_user cloud_platform_login_dlg_password; do
  grep -qxF "$(text_of "$key")" "$dir/out/login.txt" || fail "the login lacks its label \"$(text_of "$key")\""
done
for key in montageeditor_tree_root montageeditor_tree_main_unit montageeditor_new montageeditor_save; do
  grep -qxF "$(text_of "$key")" "$dir/out/montage-editor.txt" ||
    fail "the montage editor lacks \"$(text_of "$key")\": $(tr '\n' '|' <"$dir/out/montage-editor.txt")"
done
grep -qxF "$(text_of studydesk_confirm_exit)" "$dir/out/exit-question.txt" ||
  fail "the exit question is not the data manager's: $(tr '\n' '|' <"$dir/out/exit-question.txt")"
grep -qxF "$(text_of studydesk_data_cloud_platform_change_password_msg)" "$dir/out/password-changed.txt" ||
  fail "the password box does not tell the change: $(tr '\n' '|' <"$dir/out/password-changed.txt")"
echo "studydesk-shot-check: ok"
