#!/usr/bin/env bash
# Outside check of the written reports: the Word report of the all-markers
# template read by python-docx, the titration workbook by openpyxl, the PDF by
# the poppler tools and qpdf (each check runs when its reader is installed).
set -euo pipefail
word=$1
pdf=$2
study=$3
templates=$4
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

"$study" "$work/t" --model J8Pro --analysis Auto --stages "$(python3 -c 'print(",".join(["7"]*120))')" \
  --vtlt "0:10:0:2024-03-01 22:00:00" --vtlt "0:12:0:2024-03-01 22:20:00" \
  --vtlt "0:14:0:2024-03-01 22:40:00" >/dev/null
"$word" --study "$work/t" --template "$templates/Titration/Titration.docx" --family VY7Titration \
  --start 0 --end 3600000 --out "$work/o" >/dev/null || fail "titration report"
if haspy openpyxl; then
  "$py" -c "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; assert all(ws.cell(r,c).value not in (None,'') for r in (5,6,7) for c in range(1,12)); assert ws['A5'].fill.fgColor.rgb.endswith('DCE6F1') and ws['K7'].fill.fgColor.rgb.endswith('DCE6F1') and not ws['A6'].fill.fgColor.rgb.endswith('DCE6F1')" \
    "$work/o/Titration/CPAP.xlsx" || fail "titration workbook"
fi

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
