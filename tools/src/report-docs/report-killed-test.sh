#!/usr/bin/env bash
# A report aid killed halfway, at the moment its document would be renamed
# into place (stopped there in gdb, then killed): what it leaves in the study
# is its own partial file and nothing else (its scratch folder lies outside
# the study); writing the Word report again leaves no leftover beside it; the
# study's open removes the PDF's leftover; the case's deletion then removes
# the case whole (exit 0, nothing left).
#   report-killed-test.sh REPORT_PDF REPORT_WORD MAKE_STUDY ANALYSIS_CLI TEMPLATES
set -euo pipefail
reportpdf=$1
reportword=$2
makestudy=$3
cli=$4
templates=$5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "report-killed-test: $*"; exit 1; }
command -v gdb >/dev/null || fail "gdb is missing (scripts/install-deps)"
export QT_QPA_PLATFORM=offscreen
# The aids' scratch folders go where the test can see them.
export TMPDIR=$dir/tmp
mkdir -p "$TMPDIR"

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 1 --seed 3 --default-analysis --import-truth)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
[ -d "$record" ] || fail "make-study: $out"
reports=$record/Reports

# Runs an aid until it renames a document whose name matches PATTERN into
# place, and kills it there.
killed() { # PATTERN COMMAND...
  local pattern=$1
  shift
  gdb -batch -nx -ex 'set breakpoint pending on' \
    -ex "break renameat if \$_regex((const char*)\$rcx, \"$pattern\")" -ex run -ex kill --args "$@" \
    >"$dir/gdb.out" 2>&1 || true
  grep -q "hit Breakpoint 1" "$dir/gdb.out" || fail "the aid was not stopped at its rename: $(tail -5 "$dir/gdb.out")"
}
# The names beginning with a dot anywhere in the study.
dotted() { (cd "$record" && find . -mindepth 1 -name '.*' | sort); }

word=("$reportword" --study "$record" --analysis Default --template "$templates/all-markers.docx" --out "$reports")
killed '.*all-markers[.]docx$' "${word[@]}"
left=$(dotted)
[[ "$left" == ./Reports/.all-markers.docx.partial-* ]] && [ "$(wc -l <<<"$left")" = 1 ] ||
  fail "a killed report-word left: $left"
"${word[@]}" >/dev/null 2>"$dir/word.err" || fail "report-word again: $(cat "$dir/word.err")"
[ -z "$(dotted)" ] || fail "the next Word report left: $(dotted)"
[ -f "$reports/all-markers.docx" ] || fail "no Word report"

killed '.*[.]pdf$' "$reportpdf" --study "$record" --analysis Default --out "$reports"
left=$(dotted)
[[ "$left" == ./Reports/.*.pdf.partial-* ]] && [ "$(wc -l <<<"$left")" = 1 ] ||
  fail "a killed report-pdf left: $left"
"$cli" open-analysis --root "$dir/root" --case "$guid" --name Default >/dev/null 2>"$dir/open.err" ||
  fail "open-analysis: $(cat "$dir/open.err")"
[ -z "$(dotted)" ] || fail "the study's open left: $(dotted)"

killed '.*[.]pdf$' "$reportpdf" --study "$record" --analysis Default --out "$reports"
[ -n "$(dotted)" ] || fail "the second killed report-pdf left nothing to try"
"$cli" delete-case --root "$dir/root" --guid "$guid" >/dev/null 2>"$dir/delete.err" ||
  fail "delete-case after a killed report: $(cat "$dir/delete.err")"
[ ! -e "$record" ] || fail "the record folder stayed: $(cd "$record" && find . | head)"
[ -z "$("$cli" cases --root "$dir/root")" ] || fail "the case is still listed"
echo "report-killed-test: ok"
