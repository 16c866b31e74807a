#!/usr/bin/env bash
# Outside check of analysis-cli trend-pictures on a short study of make-study:
# one 1000 x 120 BMP per shown trend, the folder emptied first, the ventilator
# trends only with --titration, a hidden trend without a picture, and a
# folder of the user's never emptied.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-trend-test: $*"; exit 1; }
command -v file >/dev/null || fail "the package 'file' is missing (scripts/install-deps)"

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.1 --seed 7 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
pics() { "$cli" trend-pictures --root "$dir/root" --case "$guid" --name Default "$@" 2>/dev/null; }

pics "$dir/out" >"$dir/list"
[ "$(wc -l <"$dir/list")" -ge 15 ] || fail "pictures: $(cat "$dir/list")"
for f in "$dir"/out/*.bmp; do
  file "$f" | grep -q '1000 x 120' || fail "not 1000 x 120: $(file "$f")"
done
[ -e "$dir/out/SleepStage.bmp" ] && [ -e "$dir/out/Snore.bmp" ] || fail "default trends missing"
[ ! -e "$dir/out/Vtlt Press.bmp" ] || fail "a ventilator picture without --titration"

# A hidden trend leaves no picture, also after an earlier request wrote one.
sqlite3 "$db" "UPDATE TrendInfoTable SET ShowFlag = 2 WHERE WaveIndex = 4"
pics "$dir/out" >/dev/null
[ ! -e "$dir/out/Snore.bmp" ] || fail "the hidden snore trend left its picture"
[ -e "$dir/out/OSA.bmp" ] || fail "OSA picture missing"

# A label that climbs out of the folder is written inside it.
sqlite3 "$db" "UPDATE TrendInfoTable SET WaveLabel = '../escape' WHERE WaveIndex = 5"
pics "$dir/out" >/dev/null
[ -e "$dir/out/___escape.bmp" ] || fail "renamed OSA picture: $(ls "$dir/out")"
[ ! -e "$dir/escape.bmp" ] || fail "a picture was written outside its folder"

# A folder holding other files is refused and left alone.
mkdir -p "$dir/mine" && echo keep >"$dir/mine/notes.txt"
set +e
pics "$dir/mine" >/dev/null
rc=$?
set -e
[ "$rc" = 1 ] || fail "a folder of other files: exit $rc"
[ -e "$dir/mine/notes.txt" ] || fail "a file of the user's was deleted"
echo "analysis-cli-trend-test: ok"
