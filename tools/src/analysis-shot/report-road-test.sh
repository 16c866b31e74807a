#!/usr/bin/env bash
# The report road as a user walks it: a synthetic night analysed by the
# automatic analysis, the review program's own report command (off screen)
# making the Word report of the shipped template, and the PDF of the same
# study and window. Read with python-docx and pdftotext: every figure caption
# of the Word report stands under its trend picture, held in word/media; the
# PDF, made by report-pdf, covers the window of the program's own report and
# its "S" (sleep) columns hold the sleep figures report-stats gives; measures
# never taken print "–". report-pdf on a copy of the study never opened in
# the review prints the Word report's time in each body position, not zero.
#   report-road-test.sh SHOT MAKE_STUDY ANALYSIS_CLI REPORT_PDF REPORT_STATS CHECK_REPORT
set -euo pipefail
shot=$1
makestudy=$2
cli=$3
pdf=$4
stats=$5
check=$6
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "report-road: $*"; exit 1; }
# What a step wrote to stderr, whole: a failure under load must be readable.
said() { sed 's/^/  | /' "$dir/err"; }
export QT_QPA_PLATFORM=offscreen
# A message folder of its own: the program's instance lock and message socket
# stay out of the shared one, where other tests' programs and anything sent to
# every review window (exit, raise, language) would reach it.
export XDG_RUNTIME_DIR=$dir/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" -c 'import docx' 2>/dev/null || fail "python3-docx is missing (scripts/install-deps)"
command -v pdftotext >/dev/null || fail "poppler-utils is missing (scripts/install-deps)"
command -v sqlite3 >/dev/null || fail "sqlite3 is missing (scripts/install-deps)"

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.3 --seed 2 --ahi 25 --default-analysis \
  2>"$dir/err") || fail "make-study failed:
$(said)"
guid=$(sed -n 's/^guid=//p' <<<"$out")
record=$(sed -n 's/^record=//p' <<<"$out")
[ -n "$guid" ] && [ -d "$record" ] || fail "make-study: $out"
# The patient's height, weight and asleep diastolic pressure were never taken.
sqlite3 "$record/PersonalDB" "UPDATE PatientBasicInfo SET Height = '', Weight = '0', HsSBP = '120', HsDBP = '',
  WakeupSBP = '125', WakeupDBP = '82'"
"$cli" auto --root "$dir/root" --case "$guid" --name Default --job all >/dev/null 2>"$dir/err" ||
  fail "the automatic analysis failed:
$(said)"
echo "report-road: night made and analysed"
# A copy the review never opens: its body-position runs are made at a study's
# load, so the report tools must prepare it as the review's load does.
cp -a "$record" "$dir/unopened"
[ "$(sqlite3 "$dir/unopened/Default/SingleAnalysis" 'select count(*) from PositionFragmentTable')" = 0 ] ||
  fail "the analysis holds body-position runs before any load"

# The review program's report command: its dialog, the J8 Pro template, create.
shown=$("$shot" --root "$dir/root" --case "$guid" --name Default --report Report --out "$dir/dialog.png" \
  2>"$dir/err") || fail "the report command: $shown
$(said)"
word=$(sed -n 's/^report=//p' <<<"$shown")
[ "$word" = "$record/Default/Report.docx" ] || fail "the report made: $shown"
figures=$("$py" "$check" figures "$word") || fail "$figures"
[ "$figures" -ge 10 ] || fail "figures: $figures"
echo "report-road: the program's Word report holds $figures figures"

# The PDF of the same study, without naming the analysis; its window and
# times are the review program's.
made=$("$pdf" --study "$record" --out "$dir/pdf" 2>"$dir/err") || fail "report-pdf:
$(said)"
text=$(pdftotext -layout "$made" -)
# Lights off and on and the recording time as the program's own report has them.
mapfile -t times < <("$py" "$check" cells "$word" "Lights off" "Lights on" "Recording time")
[ -n "${times[0]}" ] && [ -n "${times[2]}" ] || fail "the Word report's times: ${times[*]}"
for expected in "Lights off: +${times[0]}\$" "Lights on: +${times[1]}\$" "Recording time +: ${times[2]}( |\$)"; do
  grep -Eq "$expected" <<<"$text" || fail "the PDF lacks '$expected' of the program's report"
done
# The time in each body position: report-pdf on the copy never opened prints
# the program's own Word report's, and the night spends time in one.
unopened=$("$pdf" --study "$dir/unopened" --out "$dir/pdf-unopened" 2>"$dir/err") || fail "report-pdf (never opened):
$(said)"
mapfile -t positions < <("$py" "$check" cells "$word" Supine Prone Left Right Unsure)
inword="${positions[*]}"
inpdf=$(pdftotext -layout "$unopened" - | sed -n 's/^ *Time in position  *//p' | tr -s ' ' | sed 's/ *$//')
[ "$inpdf" = "$inword" ] || fail "time in position: the never-opened study's PDF '$inpdf', the program's report '$inword'"
[ -n "$(tr -d '0: ' <<<"$inword")" ] || fail "no time in any body position: '$inword'"
echo "report-road: time in position as the program's report has it ($inword)"
# Each table of report-stats once: under the sanitizers a run takes seconds.
desat=$("$stats" --study "$record" desat 2>"$dir/err") || fail "report-stats desat:
$(said)"
spo2=$("$stats" --study "$record" spo2 2>"$dir/err") || fail "report-stats spo2:
$(said)"
figure() { sed -n "s/^$1\[$2\]\[$3\]=//p" <<<"${!1}"; }
row() { awk -v label="$1" -v n="$2" '$1 == label && NF == n + 1 { $1 = ""; sub(/^ /, ""); print; exit }' <<<"$text"; }
want="$(figure desat 3 0) $(figure desat 3 1)"
[ "$(row S 2)" = "$want" ] || fail "desaturations S: '$(row S 2)', report-stats gives '$want' (REM: $(figure desat 2 0))"
for label in Highest:0 Mean:1 Lowest:2; do
  want="$(figure spo2 0 "${label#*:}") $(figure spo2 3 "${label#*:}") $(figure spo2 4 "${label#*:}")"
  [ "$(row "${label%:*}" 3)" = "$want" ] || fail "SpO2 ${label%:*}: '$(row "${label%:*}" 3)', report-stats gives '$want'"
done
for measure in 'Height *: *–( |$)' 'Weight *: *–( |$)' 'BP asleep *: *–( |$)' 'BP awake *: *125/82mmHg'; do
  grep -Eq "$measure" <<<"$text" || fail "no '$measure' in: $(grep -E 'Height|Weight|BP ' <<<"$text")"
done
grep -q 'Sleep study report' <<<"$text" || fail "no title in the header band"
if grep -q 'Kestrov' <<<"$text"; then fail "the suite's caption stands in the report"; fi
echo "report-road: ok ($figures figures)"
