#!/usr/bin/env bash
# Outside check of the report dialog aid: the pictures of the report dialog,
# the saved-reports dialog and the progress window are written off screen as
# PNG files of a plausible size, for studies of make-study.
set -euo pipefail
aid=$1
study=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Width and height of a PNG from its header, "0 0" when it is none.
png_size() {
  python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(24)
print(*struct.unpack(">II",d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else (0,0))' "$1"
}
check_png() {
  [ -s "$1" ] || fail "no picture $1"
  read -r w h < <(png_size "$1")
  [ "$w" -ge "$2" ] && [ "$h" -ge "$3" ] || fail "$1 is ${w}x${h}, expected at least $2x$3"
}

"$study" "$work/s" --model J8Pro --stages 11,1,2,2,3,3,5,5,2,11 --seconds 300 >/dev/null
"$study" "$work/rq" --model RQ600A --stages 11,1,2,2,3,11 --pressure "$(python3 -c 'print(",".join(["40"]*180))')" >/dev/null
mkdir -p "$work/s/Default/Titration"
: >"$work/s/Default/Night 1.docx"
: >"$work/s/Default/Night 1.PDF"
: >"$work/s/Default/notes.txt"
: >"$work/s/Default/Titration/CPAP night.docx"

"$aid" --study "$work/s" --screenshot "$work/out/report-dialog.png" >/dev/null || fail "report dialog"
check_png "$work/out/report-dialog.png" 300 200
"$aid" --study "$work/s" --screenshot "$work/out/saved-reports.png" --saved-reports >/dev/null || fail "saved reports"
check_png "$work/out/saved-reports.png" 300 150
"$aid" --study "$work/s" --screenshot "$work/out/progress.png" --progress >/dev/null || fail "progress"
check_png "$work/out/progress.png" 200 20

# The RQ-600A study offers the PDF choice; a template root of our own.
mkdir -p "$work/t/English/RQ-600A" "$work/t/English/WM5Titration"
: >"$work/t/English/RQ-600A/Mine.docx"
: >"$work/t/English/WM5Titration/Pressure.docx"
"$aid" --study "$work/rq" --templates "$work/t" --screenshot "$work/out/rq.png" >/dev/null 2>"$work/err" ||
  fail "rq dialog"
check_png "$work/out/rq.png" 300 200
! grep -q "report-dialog: message" "$work/err" || fail "messages: $(cat "$work/err")"
# A missing template folder is reported (to stderr off screen), not fatal.
"$aid" --study "$work/s" --templates "$work/none" --screenshot "$work/out/none.png" >/dev/null 2>"$work/err" ||
  fail "missing templates"
grep -q "template folder" "$work/err" || fail "no message for the missing folder"

set +e
"$aid" --study "$work/s" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad option exit"
"$aid" --study "$work/s" --lang Klingon --screenshot "$work/out/x.png" >/dev/null 2>&1
[ $? -eq 2 ] || fail "unknown language exit"
"$aid" --study "$work/none" --screenshot "$work/out/x.png" >/dev/null 2>&1
[ $? -eq 1 ] || fail "missing study exit"
set -e
echo ok
