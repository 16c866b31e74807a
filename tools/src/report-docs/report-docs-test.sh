#!/usr/bin/env bash
# Outside check of the written reports: the Word report of the all-markers
# template and of every shipped template read by python-docx, the titration
# workbook by openpyxl, the PDF by the poppler tools and qpdf (each check runs
# when its reader is installed).
set -euo pipefail
word=$1
pdf=$2
study=$3
templates=$4
shipped=$5
check=$(dirname "$0")/check_report.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
has() { command -v "$1" >/dev/null 2>&1; }
# The system's Python holds the Debian modules (python3-docx, python3-openpyxl).
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
haspy() { "$py" -c "import $1" >/dev/null 2>&1; }

"$study" "$work/s" --model J8Pro --analysis Auto --stages 11,1,2,2,3,3,5,5,2,2,3,5,11 --seconds 390 \
  --event 5:1:90000:15000 --event 5:2:150000:20000 --position 2:0:390000 \
  --spo2 "$(python3 -c 'print(",".join(["96"]*100+["88"]*20+["95"]*270))')" >/dev/null

out=$("$word" --study "$work/s" --template "$templates/all-markers.docx" --out "$work/o")
[ "$out" = "$work/o/all-markers.docx" ] || fail "report-word printed: $out"
unzip -tq "$work/o/all-markers.docx" >/dev/null || fail "zip test"
for part in word/document.xml word/header1.xml word/footer1.xml; do
  unzip -p "$work/o/all-markers.docx" "$part" | xmllint --noout - || fail "xml of $part"
done
if haspy docx; then
  "$py" -c "import docx,sys; d=docx.Document(sys.argv[1]); t=' '.join([p.text for p in d.paragraphs]+[c.text for tb in d.tables for r in tb.rows for c in r.cells]); sys.exit(any(m in t for m in ('[@1]','[@40c]','[@105]','[@400I]','[@901]')))" \
    "$work/o/all-markers.docx" || fail "markers left"
  shapes=$("$py" -c "import docx,sys; print(len(docx.Document(sys.argv[1]).inline_shapes))" "$work/o/all-markers.docx")
  [ "$shapes" = 23 ] || fail "inline shapes: $shapes"
fi
# A second run asks (the aid answers OK) and writes the report again.
"$word" --study "$work/s" --template "$templates/all-markers.docx" --out "$work/o" >/dev/null 2>"$work/err" ||
  fail "second run"
grep -q "already exists" "$work/err" || fail "no question before overwriting"

"$study" "$work/t" --model J8Pro --analysis Auto --stages "$(python3 -c 'print(",".join(["7"]*120))')" --seconds 3600 \
  --vtlt "0:10:0:2024-03-01 22:00:00" --vtlt "0:12:0:2024-03-01 22:20:00" \
  --vtlt "0:14:0:2024-03-01 22:40:00" >/dev/null
"$word" --study "$work/t" --template "$templates/Titration/Titration.docx" --family VY7Titration \
  --start 0 --end 3600000 --out "$work/o" >/dev/null || fail "titration report"
if haspy openpyxl; then
  "$py" -c "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; assert all(ws.cell(r,c).value not in (None,'') for r in (5,6,7) for c in range(1,12)); assert ws['A5'].fill.fgColor.rgb.endswith('DCE6F1') and ws['K7'].fill.fgColor.rgb.endswith('DCE6F1') and not ws['A6'].fill.fgColor.rgb.endswith('DCE6F1')" \
    "$work/o/Titration/CPAP.xlsx" || fail "titration workbook"
fi

# The shipped titration workbook: each heading over what the statistics put
# under it, on two steps in the program's own window, which starts 2 s into
# the recording (the case's trim; event times count from there): 5 cmH2O set
# as the recording starts (22:00:00) and 6 cmH2O at 22:20:00 with every event
# (2 apneas, 1 hypopnea, 3 flow limitations, 4 arousals). SpO2 is 96, 85 in
# the recording's 2 s before the change (22:19:58 to 22:20:00), then 90: a
# step's SpO2 is that of the samples taken while it was in force, so the dip
# is the first step's lowest; SpO2 read 2 s off puts it under the second.
"$study" "$work/h" --model J8Pro --analysis Auto --stages "$(python3 -c 'print(",".join(["7"]*120))')" \
  --seconds 3600 --spo2 "$(python3 -c 'print(",".join(["96"]*1198+["85"]*2+["90"]*2400))')" \
  --event 5:1:1800000:15000 --event 5:1:2100000:15000 --event 5:4:2400000:20000 --event 5:7:2700000:20000 \
  --event 5:7:3000000:20000 --event 5:7:3300000:20000 --event 3:1:1900000:5000 --event 3:1:2500000:5000 \
  --event 3:1:3100000:5000 --event 3:1:3400000:5000 --position 2:0:3600000 \
  --vtlt "0:10:0:2024-03-01 22:00:00" --vtlt "0:12:0:2024-03-01 22:20:00" >/dev/null
"$word" --study "$work/h" --template "$shipped/English/Titration/Titration.docx" --family VY7Titration \
  --out "$work/ho" >/dev/null || fail "shipped titration report"
if haspy openpyxl; then
  # The longer step first: 22:20:00 to 22:59:59 (the last stored second).
  "$py" "$check" titration "$work/ho/Titration/CPAP.xlsx" "Mode=CPAP" "Pressure (cmH2O)=6" \
    "Supine time=00:39:59" "Apneas=2" "Hypopneas=1" "Flow limitations=3" "Events per hour=9.0" \
    "Arousals=4" "Lowest SpO2 (%)=90" "Mean SpO2 (%)=90" row=2 "Pressure (cmH2O)=5" \
    "Supine time=00:19:58" "Apneas=0" "Events per hour=0.0" "Lowest SpO2 (%)=85" "Mean SpO2 (%)=95" \
    || fail "titration workbook headings"
fi
if haspy docx; then
  "$py" "$check" word "$shipped/English/Titration/Titration.docx" "$work/ho/Titration/Titration.docx" \
    "Titration steps" "Breathing" "Oxygen" || fail "shipped titration report"
fi

# Every shipped template filled from a study of its model: no marker left, a
# picture for every figure, the sections a sleep lab's report has.
shipped_report() { # MODEL MAKE-STUDY-MODEL HEADING...
  local model=$1 maker=$2 dir="$work/m-$2" out="$work/w-$2-${1// /}"
  shift 2
  local stages=2,4,4,4,4,4,2,4,4,4,4,4,4
  case $maker in J8Pro | J8Elite) stages=11,1,2,2,3,3,5,5,2,2,3,5,11 ;; esac
  [ -d "$dir" ] || "$study" "$dir" --model "$maker" --analysis Auto --stages "$stages" --seconds 390 \
    --event 5:1:90000:15000 --event 5:4:150000:20000 --position 2:0:390000 >/dev/null
  "$word" --study "$dir" --template "$shipped/English/$model/Report.docx" --out "$out" >/dev/null ||
    fail "report from the $model template"
  "$py" "$check" word "$shipped/English/$model/Report.docx" "$out/Report.docx" "$@" || fail "$model report"
}
if haspy docx; then
  pg=(Patient Sleep Breathing Oxygen Figures Interpretation)
  psg=("${pg[@]}" Arousals Heart "Leg movements")
  shipped_report "J8 Pro" J8Pro "${psg[@]}" "Breathing by body position"
  shipped_report "J8 Elite" J8Elite "${psg[@]}"
  shipped_report "J8 Plus" J8Plus "${pg[@]}" Heart
  shipped_report J8 J8 "${pg[@]}" "Breathing by body position"
  shipped_report RQ-600A RQ600A "${pg[@]}" "CPAP pressure"
  shipped_report RQ-600B RQ600B "${pg[@]}" "CPAP pressure"
  shipped_report RQ-1000C RQ1000C "${pg[@]}"
  # No synthetic night of these two: their templates filled from a J8 study.
  shipped_report RQ-2000A J8 "${pg[@]}"
  shipped_report Ventilator J8 "${pg[@]}"
fi

# A study whose recording cannot be read cannot be prepared as the review
# loads it: refused with a message, nothing written.
"$study" "$work/n" --model J8Pro --analysis Auto --stages 2,2,2 --seconds 0 >/dev/null
rc=0
"$pdf" --study "$work/n" --start 0 --end 60000 --out "$work/np" >/dev/null 2>"$work/nerr" || rc=$?
[ "$rc" = 1 ] || fail "report-pdf on a study without its recording: exit $rc"
grep -q "cannot be prepared as the review program loads it" "$work/nerr" || fail "refusal: $(cat "$work/nerr")"
[ -z "$(ls "$work/np" 2>/dev/null)" ] || fail "a report was written for a study without its recording"

out=$("$pdf" --study "$work/s" --out "$work/p")
[ -f "$out" ] || fail "report-pdf printed: $out"
if has pdfinfo; then
  pdfinfo "$out" | grep -q '^Pages: *3$' || fail "pages: $(pdfinfo "$out")"
  pdfinfo "$out" | grep -q '595 x 842' || fail "page size"
  text=$(pdftotext -raw "$out" -)
  for t in "AHI:" "1 / 3" "3 / 3"; do grep -qF "$t" <<<"$text" || fail "pdf text lacks $t"; done
  n=$(pdfimages -list "$out" | tail -n +3 | wc -l)
  [ "$n" -ge 9 ] || fail "images: $n"
fi
if has qpdf; then qpdf --check "$out" >/dev/null || fail "qpdf"; fi

# A language of order 9 with Cyrillic texts: the embedded TrueType font.
mkdir -p "$work/lang"
printf '@name=Russian\n@display=Русский\n@order=9\npdf_report_stage_table_title=Сводка сна\n' >"$work/lang/Russian.lang"
out=$("$pdf" --study "$work/s" --lang "$work/lang/Russian.lang" --out "$work/r")
if has pdffonts; then
  pdffonts "$out" | grep -q 'TrueType' || fail "no TrueType font: $(pdffonts "$out")"
  grep -q 'Сводка сна' <<<"$(pdftotext "$out" -)" || fail "Cyrillic text"
fi
echo ok
