#!/usr/bin/env bash
# A record folder of a data root shared by a group: a member puts symbolic
# links where the review program and the report tools write their files (the
# event list, a printed page, a window picture, trend pictures, the analysis
# database and its journal, a new analysis's folder, the analysis's lock, the
# Word and titration reports with their workbook and preview, the PDF
# report's scratch folder, an EDF export), then each of them is written: every
# link's target keeps its SHA-1 (nothing is made where a link leads nowhere),
# and each output is a plain file in the link's place or the run is refused
# in words. Run as root where it can, so that no right stops a write.
set -euo pipefail
cli=$1
makestudy=$2
reportpdf=$3
reportword=$4
pluginhost=$5
templates=$6
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-record-links-test: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.1 --seed 9 --default-analysis --import-truth)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
recording=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
analysis=$(dirname "$db")
elsewhere=$dir/elsewhere
mkdir -p "$elsewhere/folder"
echo "a file of another study" >"$elsewhere/folder/precious.bmp"
victims=0
# A link at $1 to a file elsewhere (or, with "nowhere", to a name nothing holds).
plant() {
  victims=$((victims + 1))
  if [ "${2:-}" = nowhere ]; then
    ln -s "$elsewhere/none-$victims" "$1"
  else
    echo "victim $victims" >"$elsewhere/victim-$victims"
    ln -s "$elsewhere/victim-$victims" "$1"
  fi
}
untouched() { (cd "$elsewhere" && find . -type f -exec sha1sum {} + | sort); }
before=""
plain() { [ -f "$1" ] && [ ! -L "$1" ] || fail "$2: $1 is no plain file"; }
refused() {
  local status=$1 name=$2 words=$3
  [ "$status" != 0 ] || fail "$name: the run over a link exits 0"
  grep -q -- "$words" "$dir/$name.err" "$dir/$name.out" || fail "$name: not refused in words: $(cat "$dir/$name.err")"
}
run() { local name=$1; shift; set +e; "$@" >"$dir/$name.out" 2>"$dir/$name.err"; echo $? >"$dir/$name.rc"; set -e; }
rc() { cat "$dir/$1.rc"; }
cli_case() { local command=$1; shift; "$cli" "$command" --root "$dir/root" --case "$guid" --name Default "$@"; }

plant "$analysis/Events.txt"
plant "$analysis/page.pdf"
plant "$analysis/view.png" nowhere
mkdir -p "$analysis/Trends"
plant "$analysis/Trends/SpO2.bmp"
ln -s "$elsewhere/folder" "$analysis/Pictures"
plant "$analysis/night.edf"
before=$(untouched)

run events cli_case events-txt
[ "$(rc events)" = 0 ] || fail "events-txt: $(cat "$dir/events.err")"
plain "$analysis/Events.txt" events-txt
[ "$(head -c2 "$analysis/Events.txt" | xxd -p)" = fffe ] || fail "events-txt: no UTF-16 export"
run print cli_case print --out "$analysis/page.pdf"
[ "$(rc print)" = 0 ] || fail "print: $(cat "$dir/print.err")"
plain "$analysis/page.pdf" print
[ "$(head -c4 "$analysis/page.pdf")" = "%PDF" ] || fail "print: no PDF"
run shot cli_case view-shot --out "$analysis/view.png"
[ "$(rc shot)" = 0 ] || fail "view-shot: $(cat "$dir/shot.err")"
plain "$analysis/view.png" view-shot
run trends cli_case trend-pictures "$analysis/Trends"
[ "$(rc trends)" = 0 ] || fail "trend-pictures: $(cat "$dir/trends.err")"
[ -z "$(find "$analysis/Trends" -type l)" ] && [ -n "$(find "$analysis/Trends" -type f -name '*.bmp')" ] ||
  fail "trend-pictures: $(ls -l "$analysis/Trends")"
run trendlink cli_case trend-pictures "$analysis/Pictures"
refused "$(rc trendlink)" trendlink "OUT_DIR must be missing, empty or hold only"
run edf "$pluginhost" edf-export "$recording" "$analysis/night.edf"
[ "$(rc edf)" = 0 ] || fail "edf-export: $(cat "$dir/edf.err")"
plain "$analysis/night.edf" edf-export
[ "$(head -c8 "$analysis/night.edf")" = "0       " ] || fail "edf-export: no EDF head"
[ "$(untouched)" = "$before" ] || fail "a link's target changed: $(diff <(echo "$before") <(untouched))"

# The analysis database and its journal, the lock of the analysis, a new
# analysis's folder: refused in words, nothing written through the link.
plant "$analysis/SingleAnalysis-journal"
before=$(untouched)
run journal cli_case add-event --channel 6 --from 61000 --to 72000 --type 5 --sub 1
refused "$(rc journal)" journal "SingleAnalysis-journal is a symbolic link, which is not followed"
rm "$analysis/SingleAnalysis-journal"
mv "$db" "$elsewhere/SingleAnalysis"
ln -s "$elsewhere/SingleAnalysis" "$db"
before=$(untouched)
run database cli_case add-event --channel 6 --from 61000 --to 72000 --type 5 --sub 1
refused "$(rc database)" database "SingleAnalysis is a symbolic link, which is not followed"
[ "$(untouched)" = "$before" ] || fail "database: a link's target changed"
rm "$db"
mv "$elsewhere/SingleAnalysis" "$db"
plant "$analysis/AutoAnalysis.lock"
before=$(untouched)
run lock cli_case auto --job none
refused "$(rc lock)" lock "no plain file"
rm "$analysis/AutoAnalysis.lock"
ln -s "$elsewhere/folder" "$record/Second"
run newanalysis "$cli" new-analysis --root "$dir/root" --case "$guid" --name Second
[ "$(rc newanalysis)" != 0 ] || fail "new-analysis: a folder that is a link was taken"
[ "$(untouched)" = "$before" ] && [ "$(ls "$elsewhere/folder")" = precious.bmp ] ||
  fail "a link's target changed: $(diff <(echo "$before") <(untouched))"

# The report tools writing into the analysis folder.
plant "$analysis/all-markers.docx"
ln -s "$elsewhere/folder" "$analysis/.report-pdf-tmp"
mkdir -p "$elsewhere/folder/TrendGraphCatche"
echo "a picture of another study" >"$elsewhere/folder/TrendGraphCatche/Curve-0.png"
before=$(untouched)
run word "$reportword" --study "$record" --analysis Default --template "$templates/all-markers.docx" --out "$analysis"
[ "$(rc word)" = 0 ] || fail "report-word: $(cat "$dir/word.err")"
plain "$analysis/all-markers.docx" report-word
unzip -tq "$analysis/all-markers.docx" >/dev/null || fail "report-word: no document"
run pdf "$reportpdf" --study "$record" --analysis Default --out "$analysis"
[ "$(rc pdf)" = 0 ] || fail "report-pdf: $(cat "$dir/pdf.err")"
plain "$(cat "$dir/pdf.out")" report-pdf
# The titration report: its folder, workbook, preview and document.
"$makestudy" "$dir/t" --model J8Pro --analysis Auto --stages "$(printf '7,%.0s' $(seq 119))7" --seconds 3600 \
  --vtlt "0:10:0:2024-03-01 22:00:00" --vtlt "0:12:0:2024-03-01 22:20:00" >/dev/null
mkdir -p "$dir/t/Auto/Titration"
plant "$dir/t/Auto/Titration/Titration.docx"
plant "$dir/t/Auto/Titration/CPAP.xlsx"
plant "$dir/t/Auto/Titration/.CPAP-preview.png" nowhere
before=$(untouched)
run titration "$reportword" --study "$dir/t" --template "$templates/Titration/Titration.docx" --family VY7Titration \
  --start 0 --end 3600000 --out "$dir/t/Auto"
[ "$(rc titration)" = 0 ] || fail "titration report: $(cat "$dir/titration.err")"
plain "$dir/t/Auto/Titration/Titration.docx" titration
plain "$dir/t/Auto/Titration/CPAP.xlsx" titration
[ ! -e "$dir/t/Auto/Titration/.CPAP-preview.png" ] || fail "titration: the preview stayed"
[ "$(untouched)" = "$before" ] || fail "a link's target changed: $(diff <(echo "$before") <(untouched))"
[ -z "$(ls "$elsewhere" | grep '^none-')" ] || fail "a file was made where a link led nowhere"

# A folder on the way replaced by a link, the data root shared by a group
# (folders group-writable): a folder of the analysis folder that takes the
# event list, a printed page, a view picture, trend pictures and an EDF
# export, a folder of the record folder that takes the Word and PDF reports,
# the titration report's folder, and the record folder itself for a new
# analysis. Whoever writes, the first user with every right (root where the
# test runs as root) or another user of the group (nobody of nogroup through
# setpriv), is refused (in words naming the link, or the study is not opened)
# and nothing is made or changed in the folder the link leads to, though that
# user could write there (SHA-1). The user's own link, in a folder only that
# user may write, is followed: a data root and an output folder reached
# through it are written.
runners=(first)
as_other=()
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$dir"
  chgrp -R nogroup "$dir/root" "$dir/t"
  chmod -R g+rwX "$dir/root" "$dir/t"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  runners+=(other)
else
  chmod -R g+w "$dir/root" "$dir/t"
fi
rm -rf "$dir/t/Auto/Titration"
not_followed="is a symbolic link in a folder other users may write, which is not followed"
in_case=(--root "$dir/root" --case "$guid" --name Default)
tree_of() { (cd "$1" && find . | sort && find . -type f -exec sha1sum {} + | sort); }
for who in "${runners[@]}"; do
  runner=()
  [ "$who" = other ] && runner=("${as_other[@]}")
  to=$dir/linked-$who
  mkdir -p "$to"
  echo "a file of the user's" >"$to/Events.txt"
  [ "$who" = other ] && chown -R nobody:nogroup "$to"
  ln -sfn "$to" "$analysis/Exports"
  ln -sfn "$to" "$record/Reports"
  ln -sfn "$to" "$dir/t/Auto/Titration"
  before=$(tree_of "$to")
  linked() { # name, the link named, command...
    local name=$1 link=$2
    shift 2
    run "$name" "${runner[@]}" "$@"
    refused "$(rc "$name")" "$name" "$link $not_followed"
  }
  linked "$who-events" "$analysis/Exports" "$cli" events-txt "${in_case[@]}" "$analysis/Exports/Events.txt"
  linked "$who-print" "$analysis/Exports" "$cli" print "${in_case[@]}" --out "$analysis/Exports/page.pdf"
  linked "$who-shot" "$analysis/Exports" "$cli" view-shot "${in_case[@]}" --out "$analysis/Exports/view.png"
  linked "$who-trends" "$analysis/Exports" "$cli" trend-pictures "${in_case[@]}" "$analysis/Exports/Trends"
  linked "$who-edf" "$analysis/Exports" "$pluginhost" edf-export "$recording" "$analysis/Exports/night.edf"
  linked "$who-word" "$record/Reports" "$reportword" --study "$record" --analysis Default \
    --template "$templates/all-markers.docx" --out "$record/Reports"
  linked "$who-pdf" "$record/Reports" "$reportpdf" --study "$record" --analysis Default --out "$record/Reports"
  linked "$who-titration" "$dir/t/Auto/Titration" "$reportword" --study "$dir/t" \
    --template "$templates/Titration/Titration.docx" --family VY7Titration --start 0 --end 3600000 --out "$dir/t/Auto"
  mv "$record" "$record.real"
  ln -s "$to" "$record"
  run "$who-new" "${runner[@]}" "$cli" new-analysis --root "$dir/root" --case "$guid" --name Third
  rm "$record"
  mv "$record.real" "$record"
  [ "$(rc "$who-new")" != 0 ] || fail "$who-new: a record folder that is a link was taken"
  [ "$(tree_of "$to")" = "$before" ] || fail "$who: the linked folder changed: $(diff <(echo "$before") <(tree_of "$to"))"

  home=$dir/home-$who
  mkdir -p "$home"
  ln -sfn "$dir/root" "$home/Lab"
  ln -sfn "$analysis" "$home/Documents"
  [ "$who" = other ] && chown -hR nobody:nogroup "$home"
  run "$who-own" "${runner[@]}" "$cli" events-txt --root "$home/Lab" --case "$guid" --name Default \
    "$home/Documents/Events-$who.txt"
  [ "$(rc "$who-own")" = 0 ] || fail "$who-own: the user's own links are not followed: $(cat "$dir/$who-own.err")"
  plain "$analysis/Events-$who.txt" "$who-own"
done
echo "analysis-cli-record-links-test: ok"
