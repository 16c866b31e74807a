#!/usr/bin/env bash
# A copied data root works on itself. make-study writes a root with one study;
# the root is copied whole (its rows keep the original's absolute folders):
#  - analysing and deleting the study in the copy works on the copy's own
#    record folder, and not one file of the original changes (sha1);
#  - a copy named by a relative root (auto, new-analysis, delete-case) works
#    as with its absolute name, without a question of deletion;
#  - a copy that lacks the study's folder refuses it by name, for reading
#    and for deletion, instead of reaching into the original.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-copy-test: $*"; exit 1; }
# Every file but the logs, which each run of a tool on the root adds to.
sums() { (cd "$1" && find . -path '*/Kestrov Files/Log' -prune -o -type f -exec sha1sum {} + | sort); }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.25 --seed 5 --ahi 40 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
[ -n "$guid" ] && [ -d "$record" ] || fail "make-study: $out"
cp -a "$dir/root" "$dir/copy"
copied="$dir/copy/${record#"$dir/root/"}"
[ -d "$copied" ] || fail "the copy has no record folder $copied"
sums "$dir/root" >"$dir/original.sha1"
unchanged() { sums "$dir/root" | diff -q - "$dir/original.sha1" >/dev/null || fail "$1 changed the original"; }

# Analysed in the copy: the copy's analysis holds the events, the original's none.
"$cli" auto --root "$dir/copy" --case "$guid" --name Default --job spo2 >"$dir/auto.out" 2>&1 ||
  fail "auto in the copy: $(cat "$dir/auto.out")"
events() { sqlite3 "$1/Default/SingleAnalysis" "select count(*) from EventsLogTable where EventsLog_EventTypeNum=4"; }
[ "$(events "$copied")" -gt 0 ] || fail "no desaturation in the copy's analysis"
[ "$(events "$record")" = 0 ] || fail "the original's analysis was written"
unchanged "auto --root COPY"
[ "$("$cli" sql --root "$dir/copy" --case "$guid" --db analysis QueryInt)" -gt 0 ] ||
  fail "sql in the copy reads another analysis"
unchanged "sql --root COPY"

# A copy named relative to the working folder, as a shell user types it: the
# tools take the root as the shell means it, ask no deletion question and
# leave the original as it was.
cp -a "$dir/root" "$dir/relative"
relcopied="$dir/relative/${record#"$dir/root/"}"
no_question() { ! grep -Eq 'DELETE_QUESTION|Delete the analysis|cannot be a folder|not a direct child' "$1" ||
  fail "$2 with a relative root: $(cat "$1")"; }
(cd "$dir" && "$cli" auto --root relative --case "$guid" --name Default --job spo2) >"$dir/rel-auto.out" 2>&1 ||
  fail "auto --root relative: $(cat "$dir/rel-auto.out")"
no_question "$dir/rel-auto.out" auto
[ "$(events "$relcopied")" -gt 0 ] || fail "auto --root relative wrote no desaturation in its copy"
(cd "$dir" && "$cli" new-analysis --root ./relative/ --case "$guid" --name Second) >"$dir/rel-new.out" 2>&1 ||
  fail "new-analysis --root ./relative/: $(cat "$dir/rel-new.out")"
no_question "$dir/rel-new.out" new-analysis
[ -f "$relcopied/Second/SingleAnalysis" ] || fail "new-analysis --root relative made no analysis in its copy"
(cd "$dir/relative" && "$cli" delete-case --root . --guid "$guid") >"$dir/rel-delete.out" 2>&1 ||
  fail "delete-case --root .: $(cat "$dir/rel-delete.out")"
no_question "$dir/rel-delete.out" delete-case
[ ! -e "$relcopied" ] || fail "delete-case --root relative left the copy's record folder"
unchanged "the relative roots"

# Deleted in the copy: the copy's record folder goes, the original stays whole and listed.
"$cli" delete-case --root "$dir/copy" --guid "$guid" >"$dir/delete.out" 2>&1 ||
  fail "delete-case in the copy: $(cat "$dir/delete.out")"
[ ! -e "$copied" ] || fail "the copy's record folder stayed"
unchanged "delete-case --root COPY"
[ "$("$cli" cases --root "$dir/root" | cut -d'|' -f1)" = "$guid" ] || fail "the original lost its study"
[ -z "$("$cli" cases --root "$dir/copy")" ] || fail "the copy still lists the study"

# A copy without the study's folder: refused by name, the original untouched.
cp -a "$dir/root" "$dir/partial"
rm -rf "$dir/partial/${record#"$dir/root/"}"
set +e
"$cli" auto --root "$dir/partial" --case "$guid" --name Default --job spo2 >"$dir/refused.out" 2>&1
rc=$?
"$cli" delete-case --root "$dir/partial" --guid "$guid" >"$dir/refused-delete.out" 2>&1
rc_delete=$?
set -e
[ $rc = 1 ] || fail "auto on a study of another data folder: exit $rc"
grep -q 'ANALYSIS_CASE_IN_ANOTHER_DATA_FOLDER' "$dir/refused.out" || fail "auto: $(cat "$dir/refused.out")"
grep -qF "$dir/root" "$dir/refused.out" || fail "the refusal does not name the other data folder"
[ $rc_delete != 0 ] || fail "a study of another data folder was deleted"
grep -q 'another data folder' "$dir/refused-delete.out" || fail "delete-case: $(cat "$dir/refused-delete.out")"
unchanged "a copy without the study's folder"
echo PASS
